/*
 * Checks bridge messages against each command's argument schema and runs the command's handler on
 * the event loop or on the worker pool. textAusfuehren caps the size and parses the text,
 * nachrichtAusfuehren pulls out "befehl" and "argumente", aufrufen finds the command, and
 * argumenteLesen normalises its arguments. sicherAusfuehren then runs the handler, turning
 * exceptions into error answers and cleaning every string in the answer to valid UTF-8. Worker
 * answers are posted back through hauptschleife_ rather than delivered from the worker thread.
 * During calls the registry is only read, since every calling method is const.
 */
#include "befehle.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "arbeiterpool.hpp"
#include "hauptschleife.hpp"
#include "utf8.hpp"

namespace kellvio {

namespace {

// Builds the message shown to the caller, e.g. "Befehl „x“: Argument „name“ fehlt" for an absent
// key, or the typname text for a wrong value.
Fehler brueckenfehler(std::string_view befehl, std::string_view schluessel, std::string_view grund) {
    return Fehler{"Befehl „" + std::string(befehl) + "“: Argument „" + std::string(schluessel) + "“ " +
                  std::string(grund)};
}

// Accepts only integral JSON numbers within [0, grenze]; 1.0 counts as integral, 1.5 and -1 do not.
std::optional<std::uint64_t> ganzzahlLesen(const Json& wert, std::uint64_t grenze) {
    // nlohmann stores non-negative integer literals as unsigned, so a plain 7 is handled here and
    // only needs the range check against grenze.
    if (wert.is_number_unsigned()) {
        auto zahl = wert.get<std::uint64_t>();
        return zahl <= grenze ? std::optional(zahl) : std::nullopt;
    }
    if (wert.is_number_integer()) return std::nullopt;  // signed means negative here
    if (wert.is_number_float()) {
        // Example for U16: 3.0 becomes 3 and 65535.0 passes, but 65536.0 fails against grenze, and
        // 1e20 fails the 2^64 check.
        double zahl = wert.get<double>();
        if (!std::isfinite(zahl) || zahl < 0 || std::floor(zahl) != zahl) return std::nullopt;
        // 2^64 itself is not representable; everything below it converts exactly.
        if (zahl >= 18446744073709551616.0) return std::nullopt;
        // Exact, because the value is integral and below 2^64.
        auto ganz = static_cast<std::uint64_t>(zahl);
        return ganz <= grenze ? std::optional(ganz) : std::nullopt;
    }
    return std::nullopt;
}

// These texts follow the argument name in the bridge error; the trailing return is reached only
// for a value outside the listed enumerators.
std::string_view typname(Argtyp typ) {
    switch (typ) {
        case Argtyp::Text: return "muss Text sein";
        case Argtyp::TextOderNull: return "muss Text oder null sein";
        case Argtyp::Wahrheitswert: return "muss true oder false sein";
        case Argtyp::Zahl32: return "muss eine Zahl sein";
        case Argtyp::U16: return "muss eine ganze Zahl von 0 bis 65535 sein";
        case Argtyp::U32: return "muss eine ganze Zahl von 0 bis 4294967295 sein";
        case Argtyp::U64: return "muss eine ganze Zahl ab 0 sein";
    }
    return "hat den falschen Typ";
}

// A null pointer means the key is absent. Only TextOderNull accepts that, turning it into null so
// that Argumente::textOderNull later finds the key.
std::optional<Json> wertLesen(Argtyp typ, const Json* wert) {
    if (wert == nullptr) {
        if (typ == Argtyp::TextOderNull) return Json(nullptr);
        return std::nullopt;
    }
    switch (typ) {
        case Argtyp::Text: return wert->is_string() ? std::optional(*wert) : std::nullopt;
        case Argtyp::TextOderNull:
            return wert->is_string() || wert->is_null() ? std::optional(*wert) : std::nullopt;
        case Argtyp::Wahrheitswert: return wert->is_boolean() ? std::optional(*wert) : std::nullopt;
        case Argtyp::Zahl32:
            if (!wert->is_number()) return std::nullopt;
            // Any JSON number is accepted here, negative and fractional ones included, and
            // narrowed to float.
            return Json(static_cast<float>(wert->get<double>()));
        case Argtyp::U16:
            // Stored as a uint64 Json, so the accessors can get<> it back.
            if (auto z = ganzzahlLesen(*wert, std::numeric_limits<std::uint16_t>::max())) return Json(*z);
            return std::nullopt;
        case Argtyp::U32:
            if (auto z = ganzzahlLesen(*wert, std::numeric_limits<std::uint32_t>::max())) return Json(*z);
            return std::nullopt;
        case Argtyp::U64:
            if (auto z = ganzzahlLesen(*wert, std::numeric_limits<std::uint64_t>::max())) return Json(*z);
            return std::nullopt;
    }
    return std::nullopt;
}

// Rebuilds the value recursively, with every string and object key passed through utf8Bereinigen.
// Numbers, booleans and null come back unchanged. If two keys clean to the same text, the one
// visited later wins.
Json jsonBereinigen(const Json& wert) {
    if (wert.is_string()) return utf8Bereinigen(wert.get_ref<const std::string&>());
    if (wert.is_array()) {
        Json liste = Json::array();
        for (const auto& element : wert) liste.push_back(jsonBereinigen(element));
        return liste;
    }
    if (wert.is_object()) {
        Json objekt = Json::object();
        for (const auto& [schluessel, element] : wert.items())
            objekt[utf8Bereinigen(schluessel)] = jsonBereinigen(element);
        return objekt;
    }
    return wert;
}

// Runs one handler. Text from outside may sit anywhere in its answer; whatever escapes it becomes
// an error answer and a log line, never a dead station.
Antwort sicherAusfuehren(const std::string& name, const Handler& handler, Json werte,
                         const Protokoll& protokoll) {
    // Filled only in the catch blocks, so logging and the generic answer happen outside them.
    std::string grund;
    try {
        Antwort ergebnis = handler(Argumente(std::move(werte)));
        // A handler's own error keeps its text (cleaned) and is not logged; only exceptions reach
        // the log.
        if (!ergebnis) return Fehler{utf8Bereinigen(ergebnis.fehler())};
        return jsonBereinigen(ergebnis.wert());
    } catch (const std::exception& fehler) {
        grund = fehler.what();
    } catch (...) {
        grund = "unbekannte Ausnahme";
    }
    // The exception text goes only into the log; the caller gets the generic message below.
    if (protokoll) protokoll("Befehl " + name + " gescheitert: " + auszug(grund, 200));
    return Fehler{"Interner Fehler bei „" + name + "“ – bitte erneut versuchen"};
}

}  // namespace

// at() throws for a key that is absent, and get<> throws for the wrong type. After argumenteLesen,
// that only happens for an undeclared key or the wrong accessor, and sicherAusfuehren turns such a
// throw into an error answer.
std::string Argumente::text(std::string_view schluessel) const {
    return werte_.at(schluessel).get<std::string>();
}

std::optional<std::string> Argumente::textOderNull(std::string_view schluessel) const {
    const auto& wert = werte_.at(schluessel);
    // Covers both an explicit null and an absent key, since wertLesen stores absence as null.
    if (wert.is_null()) return std::nullopt;
    return wert.get<std::string>();
}

bool Argumente::wahr(std::string_view schluessel) const { return werte_.at(schluessel).get<bool>(); }
float Argumente::zahl(std::string_view schluessel) const { return werte_.at(schluessel).get<float>(); }
std::uint16_t Argumente::u16(std::string_view schluessel) const {
    return werte_.at(schluessel).get<std::uint16_t>();
}
std::uint32_t Argumente::u32(std::string_view schluessel) const {
    return werte_.at(schluessel).get<std::uint32_t>();
}
std::uint64_t Argumente::u64(std::string_view schluessel) const {
    return werte_.at(schluessel).get<std::uint64_t>();
}

// Walks the schema, not the message, so extra keys are dropped. The first failing argument in
// schema order ends the read. Example: schema {name: Text} with {"name": 5} gives "… Argument
// „name“ muss Text sein".
Ergebnis<Json> argumenteLesen(const Befehl& befehl, const Json& argumente) {
    if (!argumente.is_object()) {
        return Fehler{"Befehl „" + befehl.name + "“: Argumente müssen ein Objekt sein"};
    }
    Json gelesen = Json::object();
    for (const auto& argument : befehl.argumente) {
        auto stelle = argumente.find(argument.schluessel);
        const Json* wert = stelle == argumente.end() ? nullptr : &*stelle;
        auto lesung = wertLesen(argument.typ, wert);
        if (!lesung) {
            return brueckenfehler(befehl.name, argument.schluessel,
                                  wert == nullptr ? std::string_view("fehlt") : typname(argument.typ));
        }
        gelesen[argument.schluessel] = std::move(*lesung);
    }
    return gelesen;
}

// The name is copied first because befehl is moved into the map; on a duplicate, emplace leaves
// the existing entry untouched.
void Befehlsregister::eintragen(Befehl befehl) {
    auto name = befehl.name;
    if (!befehle_.emplace(name, std::move(befehl)).second) {
        throw std::logic_error("Befehl doppelt eingetragen: " + name);
    }
}

const Befehl* Befehlsregister::finden(std::string_view name) const {
    auto stelle = befehle_.find(name);
    return stelle == befehle_.end() ? nullptr : &stelle->second;
}

std::vector<const Befehl*> Befehlsregister::alle() const {
    std::vector<const Befehl*> liste;
    liste.reserve(befehle_.size());
    for (const auto& [name, befehl] : befehle_) liste.push_back(&befehl);
    return liste;
}

// This check also catches the null that textAusfuehren passes for unparsable text.
void Befehlsregister::nachrichtAusfuehren(const Json& nachricht, Rueckmeldung antwort) const {
    if (!nachricht.is_object()) {
        antwort(Fehler{"Ungültiger Aufruf: Nachricht muss ein Objekt sein"});
        return;
    }
    auto befehl = nachricht.find("befehl");
    if (befehl == nachricht.end() || !befehl->is_string()) {
        antwort(Fehler{"Ungültiger Aufruf: „befehl“ fehlt oder ist kein Text"});
        return;
    }
    auto argumente = nachricht.find("argumente");
    // A missing "argumente" counts as an empty object, so argument-free commands need only
    // "befehl". It is static, so the reference given to aufrufen stays valid. An "argumente" that
    // is present but not an object still fails in argumenteLesen.
    static const Json leer = Json::object();
    aufrufen(befehl->get_ref<const std::string&>(), argumente == nachricht.end() ? leer : *argumente,
             std::move(antwort));
}

void Befehlsregister::textAusfuehren(std::string_view text, Rueckmeldung antwort) const {
    if (text.size() > hoechsteNachrichtengroesse) {
        antwort(Fehler{"Ungültiger Aufruf: Nachricht größer als 8 MB"});
        return;
    }
    // With exceptions off, invalid JSON yields a discarded value instead of a throw. It is
    // replaced by null, so the caller receives the "muss ein Objekt sein" error.
    Json nachricht = Json::parse(text, nullptr, false);
    nachrichtAusfuehren(nachricht.is_discarded() ? Json() : nachricht, std::move(antwort));
}

void Befehlsregister::aufrufen(std::string_view name, const Json& argumente, Rueckmeldung antwort) const {
    const Befehl* befehl = finden(name);
    if (befehl == nullptr) {
        antwort(Fehler{"Unbekannter Befehl „" + auszug(name) + "“"});
        return;
    }
    auto gelesen = argumenteLesen(*befehl, argumente);
    if (!gelesen) {
        antwort(Fehler{gelesen.fehler()});
        return;
    }
    // Event-loop commands answer synchronously, before aufrufen returns.
    if (befehl->faden == Faden::Hauptschleife) {
        antwort(sicherAusfuehren(befehl->name, befehl->ausfuehren, std::move(gelesen).wert(), protokoll_));
        return;
    }
    // The handler is copied: the registry outlives every call, but a copy keeps the worker
    // independent of later registrations.
    arbeiter_.einreihen([this, name = befehl->name, handler = befehl->ausfuehren,
                         werte = std::move(gelesen).wert(), antwort = std::move(antwort)]() mutable {
        // Sharing the result lets the posted closure be copied without copying the answer's Json.
        auto ergebnis =
            std::make_shared<Antwort>(sicherAusfuehren(name, handler, std::move(werte), protokoll_));
        // The callback runs on the main loop, not on the worker thread.
        hauptschleife_.posten([ergebnis, antwort = std::move(antwort)] { antwort(*ergebnis); });
    });
}

}  // namespace kellvio

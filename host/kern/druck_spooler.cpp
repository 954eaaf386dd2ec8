/*
 * Turns spooler state into user texts and drives a raw print job from decoding to its outcome.
 * spoolerDrucken decodes the data and builds the title, then opens the printer and reads its
 * state. With a key, it reuses an earlier job of that title; otherwise it refuses on a current
 * obstacle, creates the job and hands over the bytes. It then polls through the injected Takt
 * until the job ends, fails, meets a printer fault or exceeds kAufgabezeit. AlteGruende keeps
 * faults left from before the job from being blamed on it, and a failed watch deletes the job
 * before aufgabeMeldung picks the text.
 */
#include "druck_spooler.hpp"

#include <algorithm>
#include <thread>

#include "base64.hpp"
#include "utf8.hpp"

namespace kellvio {

namespace {

constexpr std::string_view kNichtBereitAbgelehnt = "Drucker ist in Windows auf „Offline verwenden“ gestellt.";
constexpr std::string_view kPapierLeer = "Drucker: Papier ist leer.";
constexpr std::string_view kDeckelOffen = "Drucker: Deckel offen.";
constexpr std::string_view kPapierstau = "Drucker: Papierstau.";
constexpr std::string_view kOffline = "Drucker ist offline – eingeschaltet und Kabel eingesteckt?";
constexpr std::string_view kAngehalten =
    "Druckerwarteschlange ist angehalten (Windows: Drucker → „Fortsetzen“).";
constexpr std::string_view kFehler = "Drucker meldet einen Fehler.";
constexpr std::string_view kReagiertNicht = "Drucker reagiert nicht – eingeschaltet und Kabel eingesteckt?";
constexpr std::string_view kStatusUnlesbar = "Druckerstatus nicht lesbar.";
constexpr std::string_view kUngueltigeDaten = "Ungültige Druckdaten.";

// substr clamps, so a text shorter than anfang simply compares unequal. The prefix match lets
// "media-empty" catch "media-empty-error".
bool beginntMit(std::string_view text, std::string_view anfang) {
    return text.substr(0, anfang.size()) == anfang;
}
bool endetMit(std::string_view text, std::string_view ende) {
    return text.size() >= ende.size() && text.substr(text.size() - ende.size()) == ende;
}

// True when any reason starts with any of the given prefixes.
bool hatGrund(const Druckerzustand& zustand, std::initializer_list<std::string_view> anfaenge) {
    return std::any_of(zustand.gruende.begin(), zustand.gruende.end(), [&](const std::string& grund) {
        return std::any_of(anfaenge.begin(), anfaenge.end(),
                           [&](std::string_view a) { return beginntMit(grund, a); });
    });
}

// Catches error-level reasons that no earlier row of the table names.
bool hatFehlergrund(const Druckerzustand& zustand) {
    return std::any_of(zustand.gruende.begin(), zustand.gruende.end(),
                       [](const std::string& grund) { return endetMit(grund, "-error"); });
}

std::string nichtGefunden(const std::string& name) {
    return "Windows-Drucker „" + auszug(name) + "“ nicht gefunden – in Windows noch installiert?";
}

// Why the watch stopped; decides the wording once the job is gone.
struct Wachende {
    Auftragsstand letzterStand;
    // Kept because the fault may vanish from the printer once the job is deleted.
    std::optional<std::string> problemWaehrenddessen;
    bool zeitAbgelaufen = false;
};

// Device reasons an idle queue still carried from an earlier job. The new job's backend clears
// them only once it runs, and under load that can come after the first poll: until a reason has
// gone away once, it is not this job's fault. A fault that really persists still ends the job at
// the time limit, and the give-up message names it.
class AlteGruende {
public:
    // Reasons are remembered only when they are not current; with current reasons the set stays
    // empty and nothing is filtered.
    explicit AlteGruende(const Druckerzustand& vorher) {
        if (!vorher.gruendeAktuell) gruende_ = vorher.gruende;
    }

    // First forgets remembered reasons the poll no longer shows, so a reason that clears once and
    // then returns counts as new. It then hides the still-remembered ones. Example: remembered
    // {media-empty-error}, poll {media-empty-error, door-open} leaves {door-open}; a later empty
    // poll clears the memory.
    void herausnehmen(Druckerzustand& zustand) {
        std::erase_if(gruende_, [&](const std::string& grund) {
            return std::find(zustand.gruende.begin(), zustand.gruende.end(), grund) == zustand.gruende.end();
        });
        std::erase_if(zustand.gruende, [&](const std::string& grund) {
            return std::find(gruende_.begin(), gruende_.end(), grund) != gruende_.end();
        });
    }

private:
    std::vector<std::string> gruende_;
};

// Polls until the job is done (nullopt) or given up (the reason).
std::optional<Wachende> auftragBeobachten(Druckerzugang& drucker, Takt& takt, int auftrag, AlteGruende alte) {
    const auto beginn = takt.jetzt();
    Wachende ende;
    while (true) {
        // Each read comes after a wait, so the first look is 400 ms in; the limit is measured on
        // the clock, not by counting polls.
        takt.warten(kAbfrageabstand);
        ende.letzterStand = drucker.auftragLesen(auftrag);
        switch (ende.letzterStand.lage) {
            case Auftragslage::Fertig:
            // A job the spooler no longer lists counts as printed.
            case Auftragslage::Verschwunden: return std::nullopt;
            case Auftragslage::Gescheitert: return ende;
            case Auftragslage::Laeuft: break;
        }
        // A spooler job keeps waiting while its printer reports a fault; that counts as failed.
        if (auto zustand = drucker.zustand()) {
            alte.herausnehmen(*zustand);
            if ((ende.problemWaehrenddessen = druckhindernis(*zustand))) return ende;
        }
        // Checked after the fault check, so a fault seen on the last poll wins over the timeout.
        if (takt.jetzt() - beginn > kAufgabezeit) {
            ende.zeitAbgelaufen = true;
            return ende;
        }
    }
}

// Order of preference: fresh printer state, with stale reasons included, then the fault seen while
// watching, the job's message, timeout, and the generic text. Example: a timeout while the printer
// still reports media-empty gives kPapierLeer.
std::string aufgabeMeldung(Druckerzugang& drucker, const Wachende& ende) {
    if (auto zustand = drucker.zustand()) {
        if (auto text = druckerstatustext(*zustand)) return *text;
    }
    // Some faults vanish from the printer together with the job (a spooler clears a connection
    // report when the job ends); the fault seen while watching still explains the failure.
    if (ende.problemWaehrenddessen) return *ende.problemWaehrenddessen;
    if (!ende.letzterStand.meldung.empty()) return "Drucker meldet: " + ende.letzterStand.meldung;
    if (ende.zeitAbgelaufen) return std::string(kReagiertNicht);
    return std::string(kFehler);
}

}  // namespace

// Row order is the priority. A refusing queue beats everything, and {paused, media-jam-error}
// gives kPapierstau, not kAngehalten.
std::optional<std::string> druckerstatustext(const Druckerzustand& zustand) {
    if (!zustand.nimmtAuftraege) return std::string(kNichtBereitAbgelehnt);
    if (hatGrund(zustand, {"media-empty", "media-needed"})) return std::string(kPapierLeer);
    if (hatGrund(zustand, {"door-open", "cover-open"})) return std::string(kDeckelOffen);
    if (hatGrund(zustand, {"media-jam"})) return std::string(kPapierstau);
    if (hatGrund(zustand, {"offline-report", "shutdown"})) return std::string(kOffline);
    if (zustand.angehalten || hatGrund(zustand, {"paused"})) return std::string(kAngehalten);
    if (hatFehlergrund(zustand)) return std::string(kFehler);
    return std::nullopt;
}

std::optional<std::string> druckhindernis(const Druckerzustand& zustand) {
    if (zustand.gruendeAktuell) return druckerstatustext(zustand);
    Druckerzustand warteschlange = zustand;
    // Without current device reasons, only "paused" survives, together with nimmtAuftraege and
    // angehalten. Example: an idle queue showing a stale media-empty-error yields nullopt, and the
    // job goes ahead.
    std::erase_if(warteschlange.gruende, [](const std::string& grund) { return grund != "paused"; });
    return druckerstatustext(warteschlange);
}

std::chrono::steady_clock::time_point Echtzeit::jetzt() { return std::chrono::steady_clock::now(); }
void Echtzeit::warten(std::chrono::milliseconds dauer) { std::this_thread::sleep_for(dauer); }

Ergebnis<Json> druckerListe(Spooler& spooler) {
    auto drucker = spooler.auflisten();
    if (!drucker) return Fehler{"Druckerliste nicht lesbar: " + drucker.fehler()};
    const auto standard = spooler.standardname();
    Json liste = Json::array();
    for (const auto& eintrag : drucker.wert()) {
        // The list shows the full status text, stale reasons included, unlike druckhindernis.
        auto problem = druckerstatustext(eintrag.zustand);
        liste.push_back(Json{{"name", eintrag.name},
                             {"anschluss", eintrag.anschluss},
                             {"standard", standard.has_value() && *standard == eintrag.name},
                             {"problem", problem ? Json(*problem) : Json(nullptr)}});
    }
    return liste;
}

// Example: key "abc-1" gives "kellvio Bon abc-1". An empty key or one of 121 characters gives
// nullopt, which the caller reports as invalid data.
std::optional<std::string> auftragstitel(const std::optional<std::string>& kennung) {
    if (!kennung) return std::string(kAuftragsname);
    constexpr std::size_t kLaengste = 120;
    const bool brauchbar = !kennung->empty() && kennung->size() <= kLaengste &&
                           std::all_of(kennung->begin(), kennung->end(), [](char z) {
                               return (z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z') ||
                                      (z >= '0' && z <= '9') ||
                                      std::string_view("._:/-").find(z) != std::string_view::npos;
                           });
    if (!brauchbar) return std::nullopt;
    return std::string(kAuftragsname) + " " + *kennung;
}

Status spoolerDrucken(Spooler& spooler, Takt& takt, const std::string& name, std::string_view datenBase64,
                      const std::optional<std::string>& kennung, Uebergaben* uebergaben) {
    auto daten = base64Dekodieren(datenBase64);
    const auto titel = auftragstitel(kennung);
    // Both faults give the same text, before any printer is opened.
    if (!daten || !titel) return Fehler{std::string(kUngueltigeDaten)};

    auto drucker = spooler.oeffnen(name);
    if (!drucker) return Fehler{nichtGefunden(name)};
    // Read once: used for the obstacle check and as the baseline for AlteGruende.
    auto zustand = drucker->zustand();
    if (!zustand) return Fehler{std::string(kStatusUnlesbar)};

    std::optional<int> auftrag;
    if (kennung) {
        // The same copy was handed over before and the answer got lost (a restart while it
        // printed): the spooler still knows how that job ended.
        if (auto frueher = drucker->auftragSuchen(*titel)) {
            const auto lage = drucker->auftragLesen(*frueher).lage;
            if (lage == Auftragslage::Fertig) return erfolg();
            if (lage == Auftragslage::Laeuft) auftrag = frueher;
        }
    }
    if (!auftrag) {
        // A running earlier job skips this check and goes straight to the watch.
        if (auto hindernis = druckhindernis(*zustand)) return Fehler{*hindernis};
        std::optional<Uebergaben::Marke> marke;
        // marke is scoped to this block, so whatever it counts covers job creation and data
        // hand-over and ends before the watch; when it is not zugelassen, no job is created.
        if (uebergaben != nullptr) marke.emplace(*uebergaben);
        if (marke && !marke->zugelassen()) return Fehler{std::string(kUebergabeBeimBeenden)};
        auftrag = drucker->auftragAnlegen(*titel);
        if (!auftrag) return Fehler{"Druckauftrag an „" + auszug(name) + "“ konnte nicht angelegt werden."};
        if (!drucker->datenUebergeben(*auftrag, *daten)) {
            // A job without its complete document must not linger or print a torn receipt later.
            drucker->auftragLoeschen(*auftrag);
            return Fehler{"Daten konnten nicht an „" + auszug(name) + "“ übergeben werden."};
        }
    }

    auto ende = auftragBeobachten(*drucker, takt, *auftrag, AlteGruende(*zustand));
    if (!ende) return erfolg();
    // Every failed watch deletes the job so it cannot print later; the message is read after the
    // deletion.
    drucker->auftragLoeschen(*auftrag);
    return Fehler{aufgabeMeldung(*drucker, *ende)};
}

Status spoolerPruefen(Spooler& spooler, const std::string& name) {
    auto drucker = spooler.oeffnen(name);
    if (!drucker) return Fehler{nichtGefunden(name)};
    auto zustand = drucker->zustand();
    if (!zustand) return Fehler{std::string(kStatusUnlesbar)};
    // Uses the full status text, so stale device reasons refuse here, unlike in spoolerDrucken.
    if (auto text = druckerstatustext(*zustand)) return Fehler{*text};
    return erfolg();
}

}  // namespace kellvio

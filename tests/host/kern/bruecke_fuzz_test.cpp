// Fuzzer of the bridge: seeded random message texts as the page could send them (random and
// near-miss command names, argument objects of every type and size, nesting, invalid JSON, lone
// surrogate escapes), values just outside a schema and well-formed calls, through the registry's
// own reading of the bridge text into a registry with a command of every argument type on both
// threads. Every call is answered exactly once and never with the internal-error text; a handler
// runs exactly when the test's own reading of the text finds an argument of its schema, and reads
// exactly that value (no throwing accessor, no silent narrowing); a well-formed call succeeds;
// every answer turns back into text. KELLVIO_SEED replays a failure; the ASan build runs it too.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "warteschleife.hpp"

namespace kellvio {
namespace {

unsigned saat() {
    const char* wert = std::getenv("KELLVIO_SEED");
    return wert != nullptr ? static_cast<unsigned>(std::strtoul(wert, nullptr, 10)) : 20261214U;
}

class Zufall {
public:
    explicit Zufall(unsigned saat) : gen_(saat) {}
    int ganz(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(gen_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(gen_); }
    template <typename T>
    const T& eins(const std::vector<T>& liste) {
        return liste[static_cast<std::size_t>(ganz(0, static_cast<int>(liste.size()) - 1))];
    }

private:
    std::mt19937 gen_;
};

const std::vector<std::string> kNamen{"text", "oder_null", "wahr", "zahl", "u16", "u32", "u64", "arbeit"};

// A JSON text fragment: mostly valid values, sometimes escapes and sizes that break readers.
std::string wertText(Zufall& z, int tiefe = 0) {
    switch (z.ganz(0, tiefe > 4 ? 9 : 11)) {
        case 0: return "null";
        case 1: return z.chance(0.5) ? "true" : "false";
        case 2:
            return z.eins(std::vector<std::string>{"0", "-1", "65535", "65536", "4294967296", "1e400", "-0",
                                                   "1.5", "18446744073709551615", "18446744073709551616",
                                                   "-9223372036854775809", "3.4e39", "NaN"});
        case 3: return "\"" + std::string(static_cast<std::size_t>(z.ganz(0, 3)) * 300000, 'x') + "\"";
        case 4:
            return z.eins(std::vector<std::string>{R"("\ud800")", R"("a\udc00b")", R"("\u0000")",
                                                   "\"\xff\xfe\"", "\"Jörg\"", R"("\uD83D\uDE00")", "\"\"",
                                                   "\"\xc3\""});
        case 5:
        case 6: return "\"" + z.eins(kNamen) + "\"";
        case 7: return std::string(static_cast<std::size_t>(z.ganz(1, 5000)), '[');
        case 8: return "{";
        case 9: return "[" + std::to_string(z.ganz(0, 9)) + "]";
        case 10: {
            std::string liste = "[";
            for (int i = z.ganz(0, 4); i > 0; --i) liste += wertText(z, tiefe + 1) + (i > 1 ? "," : "");
            return liste + "]";
        }
        default: {
            std::string objekt = "{";
            for (int i = z.ganz(0, 5); i > 0; --i) {
                objekt += "\"" + z.eins(std::vector<std::string>{"x", "befehl", "argumente", "", "\\ud800"}) +
                          "\":" + wertText(z, tiefe + 1) + (i > 1 ? "," : "");
            }
            return objekt + "}";
        }
    }
}

std::string nachrichtText(Zufall& z) {
    if (z.chance(0.1)) return wertText(z);
    std::string name = z.chance(0.7) ? "\"" + z.eins(kNamen) + "\"" : wertText(z);
    if (z.chance(0.1))
        name =
            "\"" + z.eins(kNamen) + z.eins(std::vector<std::string>{" ", "\\u0000", "X", "\\ud800"}) + "\"";
    std::string argumente = "{";
    for (int i = z.ganz(0, 3); i > 0; --i) {
        argumente += "\"x\":" + wertText(z) + (i > 1 ? "," : "");
    }
    argumente += "}";
    if (z.chance(0.1)) argumente = wertText(z);
    return R"({"befehl":)" + name + (z.chance(0.9) ? R"(,"argumente":)" + argumente : "") + "}";
}

const std::vector<std::pair<std::string, Argtyp>> kTypen{{"text", Argtyp::Text},
                                                         {"oder_null", Argtyp::TextOderNull},
                                                         {"wahr", Argtyp::Wahrheitswert},
                                                         {"zahl", Argtyp::Zahl32},
                                                         {"u16", Argtyp::U16},
                                                         {"u32", Argtyp::U32},
                                                         {"u64", Argtyp::U64},
                                                         {"arbeit", Argtyp::Text}};

// A call as the page sends it: a known command with an argument of its schema, edges included.
std::string gueltigerAufruf(Zufall& z) {
    const auto& [name, typ] = z.eins(kTypen);
    std::string wert;
    switch (typ) {
        case Argtyp::Text:
            wert = z.eins(std::vector<std::string>{R"("")", "\"Jörg\"", R"("\uD83D\uDE00")"});
            break;
        case Argtyp::TextOderNull: wert = z.chance(0.5) ? "null" : R"("x")"; break;
        case Argtyp::Wahrheitswert: wert = z.chance(0.5) ? "true" : "false"; break;
        case Argtyp::Zahl32: wert = z.eins(std::vector<std::string>{"0", "-1.5", "3.25", "1e3"}); break;
        case Argtyp::U16: wert = z.eins(std::vector<std::string>{"0", "65535", "80", "2.0"}); break;
        case Argtyp::U32: wert = z.eins(std::vector<std::string>{"0", "65536", "4294967295"}); break;
        case Argtyp::U64:
            wert = z.eins(std::vector<std::string>{"0", "4294967296", "18446744073709551615"});
            break;
    }
    if (typ == Argtyp::TextOderNull && z.chance(0.3)) return R"({"befehl":")" + name + R"(","argumente":{}})";
    return R"({"befehl":")" + name + R"(","argumente":{"x":)" + wert + "}}";
}

// A known command with a value just outside its schema (one past a limit, negative, fractional,
// another type): must be refused before its handler runs.
std::string knappDaneben(Zufall& z) {
    const auto& [name, typ] = z.eins(kTypen);
    std::vector<std::string> werte{R"("1")", "true", "[]", "{}"};
    switch (typ) {
        case Argtyp::Text:
        case Argtyp::TextOderNull: werte = {"1", "false", "[\"x\"]", "{}"}; break;
        case Argtyp::Wahrheitswert: werte = {"0", "1", R"("true")", "null"}; break;
        case Argtyp::Zahl32: werte = {R"("1")", "null", "[1]"}; break;
        case Argtyp::U16: werte = {"65536", "-1", "1.5", "70000.0", R"("80")"}; break;
        case Argtyp::U32: werte = {"4294967296", "-1", "0.5", "1e10"}; break;
        case Argtyp::U64: werte = {"18446744073709551616", "-1", "2.5", "1e30"}; break;
    }
    return R"({"befehl":")" + name + R"(","argumente":{"x":)" + z.eins(werte) + "}}";
}

// An integral JSON number within [0, grenze], judged apart from the registry's own reading.
std::optional<std::uint64_t> ganzzahl(const Json& w, std::uint64_t grenze) {
    if (w.is_number_unsigned()) {
        const auto zahl = w.get<std::uint64_t>();
        return zahl <= grenze ? std::optional(zahl) : std::nullopt;
    }
    if (!w.is_number_float()) return std::nullopt;
    const double d = w.get<double>();
    if (!std::isfinite(d) || d < 0 || std::floor(d) != d || d >= 18446744073709551616.0) return std::nullopt;
    const auto zahl = static_cast<std::uint64_t>(d);
    return zahl <= grenze ? std::optional(zahl) : std::nullopt;
}

// The value a handler of this schema must read from the argument object, or nothing when the
// object does not fit the schema (then the handler must not run).
std::optional<Json> erwartet(Argtyp typ, const Json& argumente) {
    if (!argumente.is_object()) return std::nullopt;
    const auto x = argumente.find("x");
    if (x == argumente.end())
        return typ == Argtyp::TextOderNull ? std::optional(Json(nullptr)) : std::nullopt;
    const Json& w = *x;
    std::optional<std::uint64_t> zahl;
    switch (typ) {
        case Argtyp::Text: return w.is_string() ? std::optional(w) : std::nullopt;
        case Argtyp::TextOderNull: return w.is_string() || w.is_null() ? std::optional(w) : std::nullopt;
        case Argtyp::Wahrheitswert: return w.is_boolean() ? std::optional(w) : std::nullopt;
        case Argtyp::Zahl32:
            return w.is_number() ? std::optional(Json(static_cast<float>(w.get<double>()))) : std::nullopt;
        case Argtyp::U16: zahl = ganzzahl(w, std::numeric_limits<std::uint16_t>::max()); break;
        case Argtyp::U32: zahl = ganzzahl(w, std::numeric_limits<std::uint32_t>::max()); break;
        case Argtyp::U64: zahl = ganzzahl(w, std::numeric_limits<std::uint64_t>::max()); break;
    }
    return zahl ? std::optional(Json(*zahl)) : std::nullopt;
}

// What a handler read through its accessor: the value, or the accessor's exception text.
struct Gesehen {
    int laeufe = 0;
    std::optional<Json> wert;
    std::string ausnahme;
};

// Reads its argument through the accessor of its schema and keeps what it saw: an accessor that
// throws means the registry let a wrong type through, which must not pass as an error answer.
Handler pruefend(Argtyp typ, Gesehen& gesehen) {
    return [typ, &gesehen](const Argumente& a) -> Antwort {
        ++gesehen.laeufe;
        gesehen.wert.reset();
        gesehen.ausnahme.clear();
        try {
            switch (typ) {
                case Argtyp::Text: gesehen.wert = Json(a.text("x")); break;
                case Argtyp::TextOderNull:
                    gesehen.wert = a.textOderNull("x") ? Json(*a.textOderNull("x")) : Json(nullptr);
                    break;
                case Argtyp::Wahrheitswert: gesehen.wert = Json(a.wahr("x")); break;
                case Argtyp::Zahl32: gesehen.wert = Json(a.zahl("x")); break;
                case Argtyp::U16: gesehen.wert = Json(std::uint64_t{a.u16("x")}); break;
                case Argtyp::U32: gesehen.wert = Json(std::uint64_t{a.u32("x")}); break;
                case Argtyp::U64: gesehen.wert = Json(a.u64("x")); break;
            }
        } catch (const std::exception& fehler) {
            gesehen.ausnahme = fehler.what();
        }
        return Json("gelesen");
    };
}

// The test's own reading of a call text: the command and its argument object, when it is valid JSON.
std::optional<std::pair<std::string, Json>> aufrufLesen(const std::string& text) {
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("befehl") || !j["befehl"].is_string())
        return std::nullopt;
    return std::pair{j["befehl"].get<std::string>(),
                     j.contains("argumente") ? j["argumente"] : Json::object()};
}

TEST(Brueckenfuzz, jederAufrufBekommtGenauEineAntwortUndHandlerSehenNurIhrSchema) {
    Warteschleife hauptschleife;
    Arbeiterpool arbeiter{2};
    Befehlsregister befehle{hauptschleife, arbeiter};
    Gesehen gesehen;
    for (const auto& [name, typ] : kTypen) {
        befehle.eintragen({name,
                           {{"x", typ}},
                           name == "arbeit" ? Faden::Arbeiter : Faden::Hauptschleife,
                           pruefend(typ, gesehen)});
    }

    Zufall z(saat());
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int aufrufe = 0;
    int antworten = 0;
    int gutGelaufen = 0;
    for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < ende; ++i) {
        const bool wohlgeformt = z.chance(0.2);
        const std::string text = wohlgeformt     ? gueltigerAufruf(z)
                                 : z.chance(0.1) ? knappDaneben(z)
                                                 : nachrichtText(z);
        const std::string wo =
            "seed " + std::to_string(saat()) + ", call " + std::to_string(i) + ": " + text.substr(0, 200);
        ++aufrufe;
        int fuerDiesen = 0;
        std::optional<Antwort> antwort;
        const int vorher = gesehen.laeufe;
        befehle.textAusfuehren(text, [&](const Antwort& a) {
            ++antworten;
            ++fuerDiesen;
            antwort = a;
            // The registry promises valid UTF-8 in every answer: a plain dump must not throw.
            std::string seite;
            EXPECT_NO_THROW(seite = a.ok() ? a.wert().dump() : a.fehler()) << wo;
            EXPECT_FALSE(seite.empty()) << wo;
        });
        if (fuerDiesen == 0)
            hauptschleife.eineAbarbeiten();  // a worker command answers through the main loop
        ASSERT_EQ(fuerDiesen, 1) << wo;
        if (!antwort->ok()) {
            EXPECT_EQ(antwort->fehler().find("Interner Fehler"), std::string::npos) << wo;
        }

        // Judged apart from the registry: the handler runs exactly when the schema fits, and reads
        // exactly the value sent.
        const auto aufruf = aufrufLesen(text);
        const bool lief = gesehen.laeufe > vorher;
        std::optional<Json> soll;
        if (aufruf) {
            for (const auto& [name, typ] : kTypen) {
                if (name == aufruf->first) soll = erwartet(typ, aufruf->second);
            }
        }
        if (lief) {
            EXPECT_EQ(gesehen.ausnahme, "") << "the accessor threw: " << wo;
            if (aufruf) {
                ASSERT_TRUE(soll.has_value()) << "a handler ran with arguments outside its schema: " << wo;
                EXPECT_EQ(gesehen.wert, soll) << wo;
            }
        } else if (soll) {
            ADD_FAILURE() << "a call of the schema was refused: " << (antwort->ok() ? "" : antwort->fehler())
                          << " – " << wo;
        }
        if (wohlgeformt) {
            EXPECT_TRUE(antwort->ok() && lief) << wo;
            gutGelaufen += antwort->ok() ? 1 : 0;
        }
    }
    EXPECT_EQ(antworten, aufrufe);
    // The time limit decides how many calls a slow machine gets through (under Wine and load a
    // few hundred); the share of well-formed ones that worked must not depend on that.
    EXPECT_GE(gutGelaufen, 20) << "too few well-formed calls to say they work";
    EXPECT_GE(gutGelaufen * 10, aufrufe) << "well-formed calls should be a fifth of all; fewer worked";
}

}  // namespace
}  // namespace kellvio

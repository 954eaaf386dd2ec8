// Fuzzer of the bridge: seeded random message texts as the page could send them (random and
// near-miss command names, argument objects of every type and size, nesting, invalid JSON, lone
// surrogate escapes) through the registry's own reading of the bridge text into a registry with a command of
// every argument type on both threads. Every call is answered exactly once, a handler only ever sees
// arguments of its schema, and every answer can be turned back into text for the page.
// KELLVIO_SEED replays a failure; the ASan build runs the same test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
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

// Checks inside the handler that the registry let only its schema through.
Handler pruefend(Argtyp typ, int& laeufe) {
    return [typ, &laeufe](const Argumente& a) -> Antwort {
        ++laeufe;
        switch (typ) {
            case Argtyp::Text: return Json(a.text("x"));
            case Argtyp::TextOderNull:
                return a.textOderNull("x") ? Json(*a.textOderNull("x")) : Json(nullptr);
            case Argtyp::Wahrheitswert: return Json(a.wahr("x"));
            case Argtyp::Zahl32: return Json(a.zahl("x"));
            case Argtyp::U16: return Json(a.u16("x"));
            case Argtyp::U32: return Json(a.u32("x"));
            case Argtyp::U64: return Json(a.u64("x"));
        }
        return Fehler{"unerreichbar"};
    };
}

TEST(Brueckenfuzz, jederAufrufBekommtGenauEineAntwortUndHandlerSehenNurIhrSchema) {
    Warteschleife hauptschleife;
    Arbeiterpool arbeiter{2};
    Befehlsregister befehle{hauptschleife, arbeiter};
    int laeufe = 0;
    const std::vector<std::pair<std::string, Argtyp>> typen{{"text", Argtyp::Text},
                                                            {"oder_null", Argtyp::TextOderNull},
                                                            {"wahr", Argtyp::Wahrheitswert},
                                                            {"zahl", Argtyp::Zahl32},
                                                            {"u16", Argtyp::U16},
                                                            {"u32", Argtyp::U32},
                                                            {"u64", Argtyp::U64}};
    for (const auto& [name, typ] : typen)
        befehle.eintragen({name, {{"x", typ}}, Faden::Hauptschleife, pruefend(typ, laeufe)});
    befehle.eintragen({"arbeit", {{"x", Argtyp::Text}}, Faden::Arbeiter, pruefend(Argtyp::Text, laeufe)});

    Zufall z(saat());
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int aufrufe = 0;
    int antworten = 0;
    int offen = 0;
    for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < ende; ++i) {
        const std::string text = nachrichtText(z);
        ++aufrufe;
        int fuerDiesen = 0;
        befehle.textAusfuehren(text, [&, i](const Antwort& a) {
            ++antworten;
            ++fuerDiesen;
            // The registry promises valid UTF-8 in every answer: a plain dump must not throw.
            std::string seite;
            EXPECT_NO_THROW(seite = a.ok() ? a.wert().dump() : a.fehler())
                << "seed " << saat() << ", call " << i;
            EXPECT_FALSE(seite.empty()) << "seed " << saat() << ", call " << i;
        });
        if (fuerDiesen == 0) {
            ++offen;
            hauptschleife.eineAbarbeiten();  // a worker command answers through the main loop
            --offen;
        }
        ASSERT_EQ(fuerDiesen, 1) << "seed " << saat() << ", call " << i << ": " << text.substr(0, 200);
    }
    EXPECT_EQ(antworten, aufrufe);
    EXPECT_EQ(offen, 0);
    EXPECT_GT(laeufe, 0) << "the generator never reached a handler";
}

}  // namespace
}  // namespace kellvio

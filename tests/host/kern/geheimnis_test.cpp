/*
 * Checks the secret helpers against a recording in-memory store. Reading an absent name gives JSON
 * null, and an empty text survives a round trip. A table of boundary inputs must each be accepted,
 * or refused before any store call. A stored value that is not valid UTF-8 reads back as an error,
 * and the display name gets the service suffix.
 */
#include "geheimnis.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kellvio {
namespace {

// Records what reaches the store; a refused input must never get there.
class Ablage final : public Geheimnisspeicher {
public:
    // Name-to-value map that the helpers read and write; tests may seed it directly to bypass the
    // write checks.
    std::map<std::string, std::string> inhalt;
    // Counts every store call, so a refused input shows as zero and an accepted write as exactly
    // one, with no read-back.
    int aufrufe = 0;
    Ergebnis<std::optional<std::string>> lesen(const std::string& name) override {
        ++aufrufe;
        auto stelle = inhalt.find(name);
        return stelle == inhalt.end() ? std::optional<std::string>() : stelle->second;
    }
    Status schreiben(const std::string& name, const std::string& wert) override {
        ++aufrufe;
        inhalt[name] = wert;
        return erfolg();
    }
    Status entfernen(const std::string& name) override {
        ++aufrufe;
        inhalt.erase(name);
        return erfolg();
    }
};

std::string wiederholt(const std::string& teil, std::size_t mal) {
    std::string text;
    for (std::size_t i = 0; i < mal; ++i) text += teil;
    return text;
}

TEST(Geheimnis, leererTextBleibtLeererTextUndNullBleibtNull) {
    Ablage ablage;
    // An absent name reads as JSON null, not as an error or an empty string.
    EXPECT_TRUE(geheimnisLesen(ablage, "geraeteschluessel").wert().is_null());
    ASSERT_TRUE(geheimnisSchreiben(ablage, "geraeteschluessel", std::string()).ok());
    auto gelesen = geheimnisLesen(ablage, "geraeteschluessel");
    ASSERT_TRUE(gelesen.ok());
    EXPECT_EQ(gelesen.wert(), Json(""));
    // Writing no value for a name that was never stored still succeeds.
    EXPECT_TRUE(geheimnisSchreiben(ablage, "nie-geschrieben", std::nullopt).ok());
}

struct Grenzfall {
    const char* was;
    std::string name;
    std::string wert;
    bool erlaubt;
};
// Lets gtest name each parameter by its label instead of dumping the struct's bytes.
void PrintTo(const Grenzfall& f, std::ostream* aus) { *aus << f.was; }

class GeheimnisGrenzen : public ::testing::TestWithParam<Grenzfall> {};

TEST_P(GeheimnisGrenzen, geltenWieImWindowsSpeicherUndAbgelehntesErreichtIhnNie) {
    Ablage ablage;
    auto antwort = geheimnisSchreiben(ablage, GetParam().name, GetParam().wert);
    EXPECT_EQ(antwort.ok(), GetParam().erlaubt) << (antwort.ok() ? "" : antwort.fehler());
    EXPECT_EQ(ablage.aufrufe, GetParam().erlaubt ? 1 : 0);
}

// The value limit counts UTF-16 units, not bytes: 1280 umlauts are 2560 UTF-8 bytes yet pass,
// while 641 emoji take 1282 units and fail. Names allow 513 characters and refuse 514.
INSTANTIATE_TEST_SUITE_P(
    Faelle, GeheimnisGrenzen,
    ::testing::Values(Grenzfall{"1280 Zeichen", "k", std::string(1280, 'x'), true},
                      Grenzfall{"1281 Zeichen", "k", std::string(1281, 'x'), false},
                      Grenzfall{"1280 Umlaute (2560 Bytes UTF-8)", "k", wiederholt("ä", 1280), true},
                      Grenzfall{"640 Emoji sind 1280 UTF-16-Einheiten", "k", wiederholt("😀", 640), true},
                      Grenzfall{"641 Emoji", "k", wiederholt("😀", 641), false},
                      Grenzfall{"Nullbyte im Wert wird gespeichert", "k", std::string("a\0b", 3), true},
                      Grenzfall{"kaputtes UTF-8 im Wert", "k", "\xc3\x28", false},
                      Grenzfall{"Name 513 Zeichen", std::string(513, 'n'), "w", true},
                      Grenzfall{"Name 514 Zeichen", std::string(514, 'n'), "w", false},
                      Grenzfall{"Nullbyte im Namen", std::string("gerae\0t", 7), "w", false},
                      Grenzfall{"Ersatzzeichen als UTF-8 (Surrogat)", "\xed\xa0\x80", "w", false},
                      Grenzfall{"überlange Form", "\xc0\xaf", "w", false}));

TEST(Geheimnis, eingelesenesKaputtesUtf8IstEinFehlerKeinText) {
    Ablage ablage;
    // Seeded past geheimnisSchreiben, so only the read path can detect the invalid text.
    ablage.inhalt["k"] = "\xff\xfe";
    auto antwort = geheimnisLesen(ablage, "k");
    ASSERT_FALSE(antwort.ok());
    EXPECT_EQ(antwort.fehler(), "Das gespeicherte Geheimnis ist kein gültiger Text");
}

TEST(Geheimnis, bezeichnungIstNameMitDienst) {
    EXPECT_EQ(geheimnisBezeichnung("geraeteschluessel"), "geraeteschluessel.kellvio");
}

}  // namespace
}  // namespace kellvio

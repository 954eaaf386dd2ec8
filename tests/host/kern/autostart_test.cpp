// The autostart commands' order of steps and failures, against a recording entry.
#include <gtest/gtest.h>

#include <fstream>

#include "autostart.hpp"
#include "temp_ordner.hpp"

namespace kellvio {
namespace {

class EintragAttrappe final : public Autostart {
public:
    bool an = false;
    std::optional<std::string> schaltfehler;
    std::optional<std::string> lesefehler;
    int geschaltet = 0;

    Ergebnis<bool> aktiv() override {
        if (lesefehler) return Fehler{*lesefehler};
        return an;
    }
    Status einschalten() override { return schalten(true); }
    Status ausschalten() override { return schalten(false); }

private:
    Status schalten(bool wert) {
        ++geschaltet;
        if (schaltfehler) return Fehler{*schaltfehler};
        an = wert;
        return erfolg();
    }
};

// The marker path lies under a plain file, so it cannot be created; autostartSetzen fails with an
// error naming "daten" and never touches the entry (geschaltet 0, an still true).
TEST(AutostartSetzen, einMarkerDerNichtGeschriebenWerdenKannLaesstDenEintragUnberuehrt) {
    Testordner ordner;
    // A plain file where the data folder should be: neither folder nor marker can be made.
    std::ofstream(ordner.pfad() / "daten") << "x";
    EintragAttrappe eintrag;
    eintrag.an = true;
    auto antwort = autostartSetzen(eintrag, ordner.pfad() / "daten" / autostartMarkerName, false);
    ASSERT_FALSE(antwort.ok());
    EXPECT_NE(antwort.fehler().find("daten"), std::string::npos) << antwort.fehler();
    EXPECT_EQ(eintrag.geschaltet, 0);
    EXPECT_TRUE(eintrag.an);
}

// The marker is written even though switching fails, and the entry's error text comes back
// unchanged as the answer.
TEST(AutostartSetzen, einFehlerDesEintragsKommtAlsTextUndDerMarkerBleibt) {
    Testordner ordner;
    auto marker = ordner.pfad() / autostartMarkerName;
    EintragAttrappe eintrag;
    eintrag.schaltfehler = "Keine Berechtigung";
    auto antwort = autostartSetzen(eintrag, marker, false);
    ASSERT_FALSE(antwort.ok());
    EXPECT_EQ(antwort.fehler(), "Keine Berechtigung");
    EXPECT_TRUE(std::filesystem::exists(marker));
}

// Without a marker path only the entry is switched, and the answer carries true.
TEST(AutostartSetzen, ohneBekanntenDatenordnerWirdNurDerEintragGeschaltet) {
    EintragAttrappe eintrag;
    auto antwort = autostartSetzen(eintrag, std::nullopt, true);
    ASSERT_TRUE(antwort.ok());
    EXPECT_EQ(antwort.wert(), Json(true));
}

// A read error makes autostartSetzen fail with the read error's text, while autostartAktiv reports
// false for the same entry.
TEST(AutostartSetzen, einZustandDerNichtGelesenWerdenKannIstEinFehlerAberFuerAktivNurFalsch) {
    EintragAttrappe eintrag;
    eintrag.lesefehler = "Eingabe-/Ausgabefehler";
    auto antwort = autostartSetzen(eintrag, std::nullopt, true);
    ASSERT_FALSE(antwort.ok());
    EXPECT_EQ(antwort.fehler(), "Eingabe-/Ausgabefehler");
    EXPECT_FALSE(autostartAktiv(eintrag));
}

// Without a marker autostartBeimStart switches the entry on and returns nothing; with a marker
// present it leaves an entry that is off alone; a switch failure comes back as a prefixed log
// line.
TEST(AutostartBeimStart, schaltetNurOhneMarkerEinUndMeldetEinenFehlerAlsProtokollzeile) {
    Testordner ordner;
    auto marker = ordner.pfad() / autostartMarkerName;
    EintragAttrappe eintrag;
    EXPECT_EQ(autostartBeimStart(eintrag, marker), std::nullopt);
    EXPECT_TRUE(eintrag.an);

    eintrag.an = false;
    std::ofstream(marker) << "1";
    EXPECT_EQ(autostartBeimStart(eintrag, marker), std::nullopt);
    EXPECT_FALSE(eintrag.an) << "the user's off stays";

    std::filesystem::remove(marker);
    eintrag.schaltfehler = "Datenträger voll";
    EXPECT_EQ(autostartBeimStart(eintrag, marker),
              std::optional<std::string>("Autostart konnte nicht eingeschaltet werden: Datenträger voll"));
}

// Cases for autostartExec: a plain path stays unquoted, and a space forces double quotes. Inside
// quotes $, " and ` each get two backslash characters in front and each backslash becomes four,
// while % is doubled even when unquoted.
TEST(AutostartExec, quotetNurWoDieRegelnEsVerlangen) {
    struct Fall {
        const char* pfad;
        const char* exec;
    };
    for (auto [pfad, exec] : {
             Fall{"/opt/kellvio/kellvio", "/opt/kellvio/kellvio --autostart"},
             Fall{"/home/anna/Mein Programm/kellvio", "\"/home/anna/Mein Programm/kellvio\" --autostart"},
             Fall{"/home/a$b/k\"e`l", "\"/home/a\\\\$b/k\\\\\"e\\\\`l\" --autostart"},
             Fall{"/home/back\\slash", "\"/home/back\\\\\\\\slash\" --autostart"},
             Fall{"/home/100%/kellvio", "/home/100%%/kellvio --autostart"},
         }) {
        EXPECT_EQ(autostartExec(pfad), exec) << pfad;
    }
}

}  // namespace
}  // namespace kellvio

/*
 * Tests the printing commands through the command register. It checks the six commands
 * druckBefehleEintragen enters, with their worker thread and their argument keys and types. It
 * also checks a network print reaching a local test printer, the refusal once the handovers are
 * closed, and the bridge rejecting bad port values. The fixture owns the loop, handovers, answer
 * memory, pool and register. Worker commands answer later through the loop, which rufen runs once.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "../kern/netz_testdrucker.hpp"
#include "../kern/warteschleife.hpp"
#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "druck_befehle.hpp"
#include "hauptschleife.hpp"
#include "netzdruck.hpp"
#include "uebergaben.hpp"

namespace kellvio {
namespace {

class Druckbefehle : public ::testing::Test {
protected:
    void SetUp() override { linux::druckBefehleEintragen(befehle, uebergaben, antworten); }

    // Returns the answer at once when the command gives it directly. Otherwise one pass of the
    // loop must deliver it before the answer is read.
    Antwort rufen(const std::string& name, const Json& argumente) {
        std::optional<Antwort> antwort;
        befehle.aufrufen(name, argumente, [&](const Antwort& a) { antwort = a; });
        if (!antwort) schleife.eineAbarbeiten();  // worker commands answer through the main loop
        return *antwort;
    }

    Warteschleife schleife;
    Uebergaben uebergaben;  // these two outlive the pool whose jobs use them
    Statusgedaechtnis antworten;
    Arbeiterpool arbeiter{2};
    // Declared last, so it is built after the loop and the pool it is given, and destroyed before
    // them.
    Befehlsregister befehle{schleife, arbeiter};
};

TEST_F(Druckbefehle, alleSechsSindArbeiterbefehleMitIhrenArgumenten) {
    using A = std::vector<std::pair<std::string, Argtyp>>;
    const std::map<std::string, A> tabelle{
        {"drucker_liste", {}},
        {"drucken_windows",
         {{"name", Argtyp::Text}, {"daten", Argtyp::Text}, {"kennung", Argtyp::TextOderNull}}},
        {"drucken_netz", {{"host", Argtyp::Text}, {"port", Argtyp::U16}, {"daten", Argtyp::Text}}},
        {"drucker_pruefen_windows", {{"name", Argtyp::Text}}},
        {"drucker_pruefen_netz", {{"host", Argtyp::Text}, {"port", Argtyp::U16}}},
        {"drucker_suchen", {{"port", Argtyp::U16}}},
    };
    // For each command, checks that it is registered, that it runs on the worker thread, and that
    // its argument keys and types match the table in order.
    for (const auto& [name, argumente] : tabelle) {
        const Befehl* befehl = befehle.finden(name);
        ASSERT_NE(befehl, nullptr) << name;
        EXPECT_EQ(befehl->faden, Faden::Arbeiter) << name;
        A gelesen;
        for (const auto& argument : befehl->argumente)
            gelesen.emplace_back(argument.schluessel, argument.typ);
        EXPECT_EQ(gelesen, argumente) << name;
    }
}

TEST_F(Druckbefehle, druckenNetzUeberDasRegisterBisZumDrucker) {
    test::Testdrucker drucker;
    // "G0AbdBM=" is base64 for the five bytes checked below: 1B 40 1B 74 13.
    auto antwort =
        rufen("drucken_netz", {{"host", "127.0.0.1"}, {"port", drucker.port()}, {"daten", "G0AbdBM="}});
    ASSERT_TRUE(antwort.ok()) << antwort.fehler();
    EXPECT_EQ(antwort.wert(), Json(nullptr));
    // Waits until one session at the test printer has ended before reading the document it
    // received.
    ASSERT_TRUE(drucker.warteAufBeendet(1));
    EXPECT_EQ(drucker.sitzungen()[0].dokument, (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x74, 0x13}));

    auto ungueltig =
        rufen("drucken_netz", {{"host", "127.0.0.1"}, {"port", drucker.port()}, {"daten", "%%%%"}});
    EXPECT_EQ(ungueltig.ok() ? "ok" : ungueltig.fehler(), "Ungültige Druckdaten.");
}

// Once the quit has begun, a receipt would be printed and its answer lost with the program: the
// page would print it again after the restart. It stays queued in the page instead.
TEST_F(Druckbefehle, nachBeginnDesBeendensWirdNichtsMehrGedruckt) {
    test::Testdrucker drucker;
    // Closing the handovers marks that the quit has begun. The command then answers
    // kUebergabeBeimBeenden and no session reaches the printer.
    uebergaben.schliessen();
    auto antwort =
        rufen("drucken_netz", {{"host", "127.0.0.1"}, {"port", drucker.port()}, {"daten", "G0AbdBM="}});
    EXPECT_EQ(antwort.ok() ? "ok" : antwort.fehler(), kUebergabeBeimBeenden);
    EXPECT_TRUE(drucker.sitzungen().empty());
}

TEST_F(Druckbefehle, falscherPortTypWirdVonDerBrueckeAbgewiesen) {
    // 65536 is one past the U16 range and -1 is below it, while a string and a fraction are not
    // whole numbers. Each must be refused with an error that names the key „port“.
    for (const Json& port : {Json(65536), Json(-1), Json("9100"), Json(91.5)}) {
        auto antwort = rufen("drucker_pruefen_netz", {{"host", "127.0.0.1"}, {"port", port}});
        ASSERT_FALSE(antwort.ok()) << port;
        EXPECT_NE(antwort.fehler().find("„port“"), std::string::npos) << antwort.fehler();
    }
}

}  // namespace
}  // namespace kellvio

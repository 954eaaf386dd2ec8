#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "alarm.hpp"
#include "alarm_attrappen.hpp"
#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "fenster.hpp"
#include "fenster_befehle.hpp"
#include "geheimnis.hpp"
#include "geheimnis_befehle.hpp"
#include "hauptschleife.hpp"
#include "klang_befehle.hpp"
#include "wachmodus.hpp"
#include "warteschleife.hpp"

namespace kellvio {
namespace {

using namespace std::chrono_literals;

// Logs each window call in order as text, so tests compare the whole sequence, including the delay
// in milliseconds.
class FensterProtokoll final : public Fenstersteuerung {
public:
    std::vector<std::string> schritte;
    void hervorholen() override { schritte.emplace_back("hervorholen"); }
    void nachschieben() override { schritte.emplace_back("nachschieben"); }
    void freigeben() override { schritte.emplace_back("freigeben"); }
    void nachschiebenNach(std::chrono::milliseconds v) override {
        schritte.push_back("nachschieben nach " + std::to_string(v.count()) + " ms");
    }
};

// In-memory keyring; once fehler is set, every read, write and removal fails with exactly that
// text.
class Tresor final : public Geheimnisspeicher {
public:
    std::map<std::string, std::string> inhalt;
    std::optional<std::string> fehler;
    Ergebnis<std::optional<std::string>> lesen(const std::string& name) override {
        if (fehler) return Fehler{*fehler};
        auto stelle = inhalt.find(name);
        return stelle == inhalt.end() ? std::optional<std::string>() : stelle->second;
    }
    Status schreiben(const std::string& name, const std::string& wert) override {
        if (fehler) return Fehler{*fehler};
        inhalt[name] = wert;
        return erfolg();
    }
    Status entfernen(const std::string& name) override {
        if (fehler) return Fehler{*fehler};
        inhalt.erase(name);
        return erfolg();
    }
};

// Keeps each requested wake mode in call order.
class WachProtokoll final : public Wachmodus {
public:
    std::vector<bool> modi;
    void setzen(bool bildschirm) override { modi.push_back(bildschirm); }
};

class AlarmBefehleTest : public ::testing::Test {
protected:
    // Declared before befehle because members are built in declaration order, and the registry is
    // constructed from the loop and the pool.
    Warteschleife hauptschleife;
    Arbeiterpool arbeiter{1};
    Befehlsregister befehle{hauptschleife, arbeiter};
    // Shared with the Alarm so the test can read what the alarm commands send.
    std::shared_ptr<AlarmKanal> kanal = std::make_shared<AlarmKanal>();
    Alarm alarm{kanal};
    attrappe::Lautstaerke lautstaerke;
    FensterProtokoll fenster;
    Tresor tresor;
    WachProtokoll wach;

    // Registers all three command groups on one registry, so the thread checks below see every
    // name.
    void SetUp() override {
        klangBefehleEintragen(befehle, alarm, lautstaerke, fenster);
        fensterBefehleEintragen(befehle, fenster, alarm, wach);
        geheimnisBefehleEintragen(befehle, tresor);
    }

    // A command that answers synchronously fills antwort during aufrufen. If no answer arrives
    // even after one loop item, value() throws std::bad_optional_access and the test errors out.
    Antwort aufrufen(const char* name, const char* argumente = "{}") {
        std::optional<Antwort> antwort;
        befehle.aufrufen(name, Json::parse(argumente), [&](const Antwort& a) { antwort = a; });
        if (!antwort) hauptschleife.eineAbarbeiten();  // worker commands answer through the loop
        return antwort.value();
    }

    // Takes the next queued message without waiting. If none is there, the failure is recorded and
    // a value-initialized AlarmBefehl is returned, so the caller's std::get decides the rest.
    AlarmBefehl gesendet() {
        auto empfang = kanal->empfangen(0s);
        EXPECT_TRUE(std::holds_alternative<AlarmBefehl>(empfang)) << "a message must be queued";
        return std::holds_alternative<AlarmBefehl>(empfang) ? std::get<AlarmBefehl>(empfang) : AlarmBefehl{};
    }

    // True when a zero-timeout receive times out, meaning the queue is empty.
    bool nichtsGesendet() { return std::holds_alternative<Zeitablauf>(kanal->empfangen(0s)); }
};

TEST_F(AlarmBefehleTest, alarmStartenSetztAktivSendetStartenUndHoltDasFensterNachVorne) {
    auto antwort = aufrufen("alarm_starten",
                            R"({"ton":"glocke","lautstaerke":1,"systemAnheben":true,"nachVorne":true})");
    ASSERT_TRUE(antwort.ok());
    EXPECT_TRUE(antwort.wert().is_null());
    EXPECT_TRUE(alarm.aktiv());
    auto start = std::get<Starten>(gesendet());
    EXPECT_EQ(start.ton, "glocke");
    EXPECT_FLOAT_EQ(start.lautstaerke, 1.0F) << "an integer volume is read as 1.0";
    EXPECT_TRUE(start.systemAnheben);
    // Bringing the window forward is followed by a re-raise scheduled 500 ms later.
    EXPECT_EQ(fenster.schritte, (std::vector<std::string>{"hervorholen", "nachschieben nach 500 ms"}));
}

TEST_F(AlarmBefehleTest, alarmStartenOhneNachVorneLaesstDasFensterInRuhe) {
    aufrufen("alarm_starten",
             R"({"ton":"klassik","lautstaerke":0.5,"systemAnheben":false,"nachVorne":false})");
    EXPECT_TRUE(fenster.schritte.empty());
}

TEST_F(AlarmBefehleTest, alarmStoppenLoeschtAktivSendetStoppenUndGibtDasFensterFrei) {
    aufrufen("alarm_starten",
             R"({"ton":"klassik","lautstaerke":0.5,"systemAnheben":false,"nachVorne":false})");
    (void)gesendet();
    EXPECT_TRUE(aufrufen("alarm_stoppen").wert().is_null());
    EXPECT_FALSE(alarm.aktiv());
    EXPECT_TRUE(std::holds_alternative<Stoppen>(gesendet()));
    EXPECT_EQ(fenster.schritte, std::vector<std::string>{"freigeben"});
}

TEST_F(AlarmBefehleTest, fensterObenHaltenWirktNurWaehrendEinAlarmAktivIst) {
    aufrufen("fenster_oben_halten");
    EXPECT_TRUE(fenster.schritte.empty());
    aufrufen("alarm_starten", R"({"ton":"klassik","lautstaerke":1,"systemAnheben":false,"nachVorne":false})");
    aufrufen("fenster_oben_halten");
    EXPECT_EQ(fenster.schritte, std::vector<std::string>{"nachschieben"});
    aufrufen("alarm_stoppen");
    // Cleared so the last check sees only calls made after the alarm ended.
    fenster.schritte.clear();
    aufrufen("fenster_oben_halten");
    EXPECT_TRUE(fenster.schritte.empty());
}

TEST_F(AlarmBefehleTest, fensterNachVorneFolgtSeinemArgument) {
    aufrufen("fenster_nach_vorne", R"({"an":true})");
    aufrufen("fenster_nach_vorne", R"({"an":false})");
    EXPECT_EQ(fenster.schritte,
              (std::vector<std::string>{"hervorholen", "nachschieben nach 500 ms", "freigeben"}));
    EXPECT_TRUE(nichtsGesendet()) << "the window commands leave the sound alone";
}

TEST_F(AlarmBefehleTest, tonAbspielenSendetNurAbspielen) {
    EXPECT_TRUE(aufrufen("ton_abspielen", R"({"ton":"warnung","lautstaerke":0.3,"wiederholungen":2})").ok());
    auto abspielen = std::get<Abspielen>(gesendet());
    EXPECT_EQ(abspielen.ton, "warnung");
    EXPECT_EQ(abspielen.wiederholungen, 2U);
    EXPECT_FALSE(alarm.aktiv());
    EXPECT_TRUE(fenster.schritte.empty());
    // Negative and fractional repetition counts are both refused, and the check after the loop
    // proves neither reached the channel.
    for (const char* falsch : {R"({"ton":"warnung","lautstaerke":1,"wiederholungen":-1})",
                               R"({"ton":"warnung","lautstaerke":1,"wiederholungen":1.5})"}) {
        EXPECT_FALSE(aufrufen("ton_abspielen", falsch).ok()) << falsch;
    }
    EXPECT_TRUE(nichtsGesendet());
}

TEST_F(AlarmBefehleTest, lautstaerkePruefenMeldetStummUndPegelOderNull) {
    // Expected readings: {0.25, 0.5} yields 0.5, and {1.5, 1.2} yields 1.0 because the reading is
    // capped at 1.
    lautstaerke.stand = {"lautsprecher", {0.25, 0.5}, true};
    auto antwort = aufrufen("lautstaerke_pruefen");
    ASSERT_TRUE(antwort.ok());
    EXPECT_EQ(antwort.wert(), Json::parse(R"({"stumm":true,"pegel":0.5})"));
    lautstaerke.stand = {"lautsprecher", {1.5, 1.2}, false};
    EXPECT_EQ(aufrufen("lautstaerke_pruefen").wert(), Json::parse(R"({"stumm":false,"pegel":1.0})"))
        << "a level above 100 % reads as 1";
    lautstaerke.erreichbar = false;
    antwort = aufrufen("lautstaerke_pruefen");
    ASSERT_TRUE(antwort.ok()) << "no sound system is an answer, not an error";
    EXPECT_TRUE(antwort.wert().is_null());
}

// A keyring or sound server that stalls must never hold the main loop: their commands answer
// later, and an alarm started meanwhile answers at once.
TEST_F(AlarmBefehleTest, schluesselbundUndLautstaerkeLaufenAufArbeiternUndHaltenDenAlarmNichtAuf) {
    // Only the keyring and volume commands are expected on the worker; the listed alarm, sound,
    // window and wake commands stay on the main loop.
    for (const char* name : {"geheimnis_lesen", "geheimnis_schreiben", "lautstaerke_pruefen"}) {
        EXPECT_EQ(befehle.finden(name)->faden, Faden::Arbeiter) << name;
    }
    for (const char* name : {"alarm_starten", "alarm_stoppen", "ton_abspielen", "fenster_nach_vorne",
                             "fenster_oben_halten", "wach_modus"}) {
        EXPECT_EQ(befehle.finden(name)->faden, Faden::Hauptschleife) << name;
    }
}

TEST_F(AlarmBefehleTest, wachModusReichtDenBildschirmWunschWeiter) {
    aufrufen("wach_modus", R"({"bildschirm":true})");
    aufrufen("wach_modus", R"({"bildschirm":false})");
    EXPECT_EQ(wach.modi, (std::vector<bool>{true, false}));
}

TEST_F(AlarmBefehleTest, nachDemEndeDesAlarmFadensAntwortenDieBefehleWeiterMitNull) {
    // Closing the channel first checks that sending into a closed channel does not turn the answer
    // into an error.
    kanal->schliessen();
    EXPECT_TRUE(aufrufen("alarm_starten",
                         R"({"ton":"klassik","lautstaerke":1,"systemAnheben":true,"nachVorne":false})")
                    .ok());
    EXPECT_TRUE(aufrufen("alarm_stoppen").ok());
}

TEST_F(AlarmBefehleTest, geheimnisseGehenDurchDenSpeicherUndFehlendesWertEntfernt) {
    EXPECT_TRUE(aufrufen("geheimnis_lesen", R"({"name":"geraeteschluessel"})").wert().is_null());
    EXPECT_TRUE(aufrufen("geheimnis_schreiben", R"({"name":"geraeteschluessel","wert":"abc"})").ok());
    EXPECT_EQ(aufrufen("geheimnis_lesen", R"({"name":"geraeteschluessel"})").wert(), "abc");
    // Omitting wert on a write is a removal, not a write of null or of an empty string.
    EXPECT_TRUE(aufrufen("geheimnis_schreiben", R"({"name":"geraeteschluessel"})").ok());
    EXPECT_TRUE(tresor.inhalt.empty()) << "an absent value removes the secret";
    // The store's failure text must reach the caller unchanged.
    tresor.fehler = "Der Schlüsselbund ist gesperrt";
    auto antwort = aufrufen("geheimnis_lesen", R"({"name":"geraeteschluessel"})");
    ASSERT_FALSE(antwort.ok());
    EXPECT_EQ(antwort.fehler(), "Der Schlüsselbund ist gesperrt");
}

}  // namespace
}  // namespace kellvio

// The alarm engine against a real PulseAudio server: what the sink really plays, what happens
// to the system volume, and how the engine survives a sound server that dies.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <mutex>
#include <numbers>
#include <optional>

#include "../kern/warteschleife.hpp"
#include "alarm_modul.hpp"
#include "alarm_testhilfen.hpp"
#include "arbeiterpool.hpp"
#include "audio_pulse.hpp"
#include "befehle.hpp"
#include "fenster_befehle.hpp"
#include "fenster_gtk.hpp"
#include "hauptschleife.hpp"
#include "klang_befehle.hpp"
#include "lautstaerke_pulse.hpp"
#include "ton.hpp"
#include "wachmodus_gtk.hpp"

namespace kellvio::linux {
namespace {

using namespace std::chrono_literals;
using testhilfe::Mithoerer;

// Runs each posted task at once on the posting thread, so a command's answer is delivered before
// befehle.aufrufen returns; aufrufen below relies on that.
class SofortSchleife final : public Hauptschleife {
public:
    void posten(std::function<void()> aufgabe) override { aufgabe(); }
};

// The engine as the program wires it, on a private server, with its log lines captured.
class AlarmAmServer : public ::testing::Test {
protected:
    // Declared first, so it is built before the module connects and destroyed after the module is
    // gone.
    testhilfe::EigenerPulseServer server;
    std::unique_ptr<AlarmModul> modul;
    GtkFenster fensterSteuerung{[] { return nullptr; }};
    GtkWachmodus wachmodus;
    SofortSchleife schleife;
    Arbeiterpool arbeiter{1};
    Befehlsregister befehle{schleife, arbeiter};
    std::mutex zeilenSperre;
    std::vector<std::string> zeilen;

    void SetUp() override {
        server.setzen(100, false);
        AlarmOptionen optionen;
        optionen.pulseServer = server.server();
        // Guarded by zeilenSperre because protokoll() copies the lines on the test thread while
        // this callback may run on another.
        optionen.protokoll = [this](std::string_view z) {
            std::lock_guard lock(zeilenSperre);
            zeilen.emplace_back(z);
        };
        modul = std::make_unique<AlarmModul>(std::move(optionen));
        klangBefehleEintragen(befehle, modul->alarm(), modul->lautstaerke(), fensterSteuerung);
        fensterBefehleEintragen(befehle, fensterSteuerung, modul->alarm(), wachmodus);
    }

    // Calls a command and returns its value; an absent or failed answer fails the test and yields
    // an empty Json, so the test can go on.
    Json aufrufen(const char* name, const Json& argumente = Json::object()) {
        std::optional<Antwort> antwort;
        befehle.aufrufen(name, argumente, [&](const Antwort& a) { antwort = a; });
        EXPECT_TRUE(antwort && antwort->ok()) << name;
        return antwort && antwort->ok() ? antwort->wert() : Json();
    }

    void alarmStarten(const char* ton, double lautstaerke, bool anheben) {
        aufrufen(
            "alarm_starten",
            {{"ton", ton}, {"lautstaerke", lautstaerke}, {"systemAnheben", anheben}, {"nachVorne", false}});
    }

    std::vector<std::string> protokoll() {
        std::lock_guard lock(zeilenSperre);
        return zeilen;
    }

    // Records from the first sound on for `dauer` and returns that stretch.
    std::vector<std::int16_t> abErstemTon(Mithoerer& ohr, std::size_t ab, std::chrono::milliseconds dauer) {
        // No sound within 10 s gives an empty stretch, whose rms() is 0.
        auto anfang = ohr.ersterTon(ab, 10s);
        if (!anfang) return {};
        // For 2400 ms that is 2.4 × 44 100 = 105 840 samples past the first sound.
        std::size_t ende = *anfang + Mithoerer::proben(dauer);
        EXPECT_TRUE(ohr.bis(ende, dauer + 5s));
        return ohr.ausschnitt(*anfang, ende);
    }

    // The stretch from the first to the last audible sample, once `stille` passed without sound.
    double klangDauer(Mithoerer& ohr, std::size_t ab, std::vector<std::int16_t>* ende = nullptr) {
        auto anfang = ohr.ersterTon(ab, 10s);
        if (!anfang) return 0.0;
        std::size_t letzter = *anfang;
        // Follows the sound until one second of silence after its last audible sample.
        for (std::size_t bisher = *anfang;; bisher += Mithoerer::proben(100ms)) {
            // Steps of 100 ms (4410 samples); the loop also ends when the monitor records nothing
            // further for 5 s.
            if (!ohr.bis(bisher + Mithoerer::proben(100ms), 5s)) break;
            auto teil = ohr.ausschnitt(bisher, bisher + Mithoerer::proben(100ms));
            for (std::size_t i = 0; i < teil.size(); ++i) {
                // Samples above 300 in magnitude count as audible, the same threshold ersterTon
                // uses by default.
                if (std::abs(teil[i]) > 300) letzter = bisher + i;
            }
            // Stops once the scanned position is more than 44 100 samples past the last audible
            // one.
            if (bisher > letzter + Mithoerer::proben(1000ms)) break;
        }
        if (ende != nullptr) *ende = ohr.ausschnitt(letzter - Mithoerer::proben(300ms), letzter);
        // Seconds between first and last audible sample: 41 895 samples give 0.95 s.
        return static_cast<double>(letzter - *anfang) / Mithoerer::rate;
    }
};

TEST_F(AlarmAmServer, einAlarmIstHoerbarHalbLautBeiHalberLautstaerkeUndStoppenMachtStill) {
    Mithoerer ohr(server.server());
    // "dringend" repeats every 1.2 s: the level over two whole repeats does not depend on where
    // the window starts.
    alarmStarten("dringend", 1.0, false);
    // The level over 2.4 s from the first sound, as a fraction of full scale.
    double voll = Mithoerer::rms(abErstemTon(ohr, 0, 2400ms));
    EXPECT_GT(voll, 0.2) << "well above silence";

    aufrufen("alarm_stoppen");
    // Skips 300 ms after the stop for sound already on its way through the sink, then requires a
    // whole second of exact digital silence.
    std::size_t nachStopp = ohr.anzahl() + Mithoerer::proben(300ms);
    ASSERT_TRUE(ohr.bis(nachStopp + Mithoerer::proben(1000ms), 5s));
    EXPECT_EQ(Mithoerer::rms(ohr.ausschnitt(nachStopp, nachStopp + Mithoerer::proben(1000ms))), 0.0);

    alarmStarten("dringend", 0.5, false);
    // Searching from nachStopp keeps the first alarm's samples out of the measurement.
    double halb = Mithoerer::rms(abErstemTon(ohr, nachStopp, 2400ms));
    EXPECT_NEAR(halb / voll, 0.5, 0.03) << "the player's volume is a linear factor on the samples";
    aufrufen("alarm_stoppen");
}

// One case: the sink's level in percent and muting before the alarm, and the stand() text expected
// while it rings.
struct Anhebung {
    const char* was;
    int prozent;
    bool stumm;
    const char* waehrend;
};
void PrintTo(const Anhebung& a, std::ostream* aus) { *aus << a.was; }

class SystemLautstaerke : public AlarmAmServer, public ::testing::WithParamInterface<Anhebung> {};

TEST_P(SystemLautstaerke, wirdFuerDenAlarmAngehobenUndDanachGenauZurueckgestellt) {
    server.setzen(GetParam().prozent, GetParam().stumm);
    // rohwerte() is pactl's full output with every channel, so the final comparison catches a
    // channel restored to a different value than stand()'s single percent would show.
    std::string vorher = server.rohwerte();
    std::string standVorher = server.stand();
    Mithoerer ohr(server.server());
    alarmStarten("klassik", 1.0, true);
    ASSERT_TRUE(ohr.ersterTon(0, 10s)) << "the alarm is heard, so the raise is done";
    EXPECT_EQ(server.stand(), GetParam().waehrend);
    aufrufen("alarm_stoppen");
    // The restore is polled for up to 10 s rather than checked at once.
    EXPECT_TRUE(testhilfe::warteBis([&] { return server.stand() == standVorher; }, 10s)) << server.stand();
    EXPECT_EQ(server.rohwerte(), vorher) << "exactly the saved values, channel by channel";
}

INSTANTIATE_TEST_SUITE_P(Faelle, SystemLautstaerke,
                         ::testing::Values(Anhebung{"stumm bei 30 Prozent", 30, true, "60% laut"},
                                           Anhebung{"laut bei 80 Prozent", 80, false, "80% laut"},
                                           Anhebung{"stumm bei 80 Prozent", 80, true, "80% laut"}));

TEST_F(AlarmAmServer, zweiStartsStellenDenStandVorDemErstenWiederHer) {
    server.setzen(30, true);
    Mithoerer ohr(server.server());
    alarmStarten("klassik", 1.0, true);
    ASSERT_TRUE(ohr.ersterTon(0, 10s));
    server.setzen(90, false);  // the user turns it up while it rings
    std::size_t nachErstem = ohr.anzahl();
    alarmStarten("glocke", 1.0, true);
    aufrufen("alarm_stoppen");
    // Stopping restores the state before the first start, 30 % muted, not the 90 % the user set in
    // between.
    EXPECT_TRUE(testhilfe::warteBis([&] { return server.stand() == "30% stumm"; }, 10s)) << server.stand();
    // The monitor kept recording past the second start.
    EXPECT_GT(ohr.anzahl(), nachErstem);
}

TEST_F(AlarmAmServer, tonAbspielenEinmalZweimalHintereinanderUndEinNeuerSchneidetDenAlten) {
    Mithoerer ohr(server.server());
    // "warnung" sounds for 0.95 s of its 1.15 s.
    aufrufen("ton_abspielen", {{"ton", "warnung"}, {"lautstaerke", 1.0}, {"wiederholungen", 0U}});
    EXPECT_NEAR(klangDauer(ohr, 0), 0.95, 0.03) << "0 plays once";

    std::size_t weiter = ohr.anzahl();
    aufrufen("ton_abspielen", {{"ton", "warnung"}, {"lautstaerke", 1.0}, {"wiederholungen", 2U}});
    // Two plays: the first's whole 1.15 s period plus the second's 0.95 s of sound, 2.10 s from
    // first to last audible sample.
    EXPECT_NEAR(klangDauer(ohr, weiter), 1.15 + 0.95, 0.03) << "twice, back to back";

    weiter = ohr.anzahl();
    aufrufen("ton_abspielen", {{"ton", "klassik"}, {"lautstaerke", 1.0}, {"wiederholungen", 0U}});
    ASSERT_TRUE(ohr.ersterTon(weiter, 10s));
    // Sent as soon as the chime is heard, so the chime is interrupted early.
    aufrufen("ton_abspielen", {{"ton", "warnung"}, {"lautstaerke", 1.0}, {"wiederholungen", 0U}});
    std::vector<std::int16_t> schluss;
    // schluss receives the 300 ms that end at the last audible sample.
    double dauer = klangDauer(ohr, weiter, &schluss);
    EXPECT_LT(dauer, 3.0) << "the chime (3.2 s) was cut off";
    // The last sound heard is the warning's low tone, not the chime.
    auto staerke = [&](double f) {
        // Squared magnitude of one DFT bin at frequency f over that stretch.
        double re = 0, im = 0;
        for (std::size_t i = 0; i < schluss.size(); ++i) {
            re += schluss[i] * std::cos(2 * std::numbers::pi * f * static_cast<double>(i) / Mithoerer::rate);
            im += schluss[i] * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / Mithoerer::rate);
        }
        return re * re + im * im;
    };
    // Energy at 330 Hz must exceed ten times that at 700 Hz.
    EXPECT_GT(staerke(330), 10 * staerke(700));
}

TEST_F(AlarmAmServer, nachDemTodDesSoundServersKlingeltEsAufDemNeuenVonSelbst) {
    {
        // The listener lives only in this block, so its stream is closed while the server still
        // runs.
        Mithoerer ohr(server.server());
        alarmStarten("dringend", 1.0, false);
        ASSERT_TRUE(ohr.ersterTon(0, 10s));
    }
    // SIGKILL, as in a crash.
    server.beenden(true);
    const std::vector<std::string> beide{"Alarm spielt nicht mehr – Audio-Ausgabe wird neu geöffnet",
                                         "Audio-Ausgabe nicht verfügbar: Connection refused"};
    EXPECT_TRUE(testhilfe::warteBis(
        [&] {
            auto z = protokoll();
            // Only the first two lines are compared, in this order; any later ones are not
            // checked.
            return z.size() >= 2 && std::vector(z.begin(), z.begin() + 2) == beide;
        },
        15s))
        << ::testing::PrintToString(protokoll());

    // The new server listens on the same socket path in the same folder, so the module can reach
    // it at its old address.
    server.starten();
    auto neu = testhilfe::Uhr::now();
    Mithoerer ohr(server.server());
    // alarm_starten is not called again: the sound must come from the module reopening its output.
    ASSERT_TRUE(ohr.ersterTon(0, 15s)) << "rings again without a new alarm_starten";
    // The self-check comes at most 5 s after the new server; the rest is opening and listening.
    EXPECT_LT(testhilfe::Uhr::now() - neu, 6s);
    aufrufen("alarm_stoppen");
}

TEST(PulseOhneServer, lautstaerkePruefenIstNullUndDasOeffnenMeldetDenFehler) {
    testhilfe::TempOrdner ordner;
    // A path inside a fresh empty folder, where no server listens.
    std::string nirgends = "unix:" + (ordner.pfad() / "kein-server").string();
    PulseLautstaerke lautstaerke(nirgends);
    // Failure shows as a null result rather than an exception.
    EXPECT_EQ(lautstaerke.verbinden(), nullptr);
    PulseAudioSystem audio(nirgends);
    auto ausgabe = audio.oeffnen();
    ASSERT_FALSE(ausgabe.ok());
    EXPECT_EQ(ausgabe.fehler(), "Connection refused");
}

TEST(PulseOhneServer, einHaengenderServerBlockiertNichtSondernLaeuftInDieZeitgrenze) {
    // A socket that accepts connections but never answers, like a hung server.
    testhilfe::TempOrdner ordner;
    std::string pfad = (ordner.pfad() / "haengt").string();
    int sockel = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::snprintf(adresse.sun_path, sizeof(adresse.sun_path), "%s", pfad.c_str());
    ASSERT_EQ(bind(sockel, reinterpret_cast<sockaddr*>(&adresse), sizeof(adresse)), 0);
    // Bound and listening but never accepting: connections wait in the backlog of 4 and no reply
    // ever comes.
    ASSERT_EQ(listen(sockel, 4), 0);

    PulseAudioSystem audio("unix:" + pfad);
    auto ausgabe = audio.oeffnen();
    ASSERT_FALSE(ausgabe.ok());
    // oeffnen() returns this timeout error instead of blocking the test.
    EXPECT_EQ(ausgabe.fehler(), "Zeitüberschreitung beim Verbinden mit dem Sound-Server");
    EXPECT_EQ(PulseLautstaerke("unix:" + pfad).verbinden(), nullptr);
    close(sockel);
}

// A stalled sound server must not hold the main loop: the volume check answers later, through
// the loop, and an alarm started meanwhile answers at once.
TEST(LautstaerkeAmHaengendenServer, pruefenHaeltDieHauptschleifeNichtAuf) {
    testhilfe::EigenerPulseServer server;
    server.setzen(40, false);
    AlarmOptionen optionen;
    optionen.pulseServer = server.server();
    optionen.protokoll = [](std::string_view) {};
    AlarmModul modul(std::move(optionen));
    GtkFenster fenster([] { return nullptr; });
    // Unlike SofortSchleife, this loop keeps posted answers until the test runs them with
    // eineAbarbeiten().
    Warteschleife schleife;
    Arbeiterpool arbeiter{1};
    Befehlsregister befehle{schleife, arbeiter};
    klangBefehleEintragen(befehle, modul.alarm(), modul.lautstaerke(), fenster);

    // SIGSTOP freezes the server, so anything waiting on a reply from it stalls.
    server.anhalten(true);
    std::optional<Antwort> lautstaerke;
    befehle.aufrufen("lautstaerke_pruefen", Json::object(), [&](const Antwort& a) { lautstaerke = a; });
    EXPECT_FALSE(lautstaerke.has_value()) << "answered on the calling thread: the main loop waited";
    std::optional<Antwort> alarm;
    befehle.aufrufen(
        "alarm_starten",
        {{"ton", "klassik"}, {"lautstaerke", 0.5}, {"systemAnheben", false}, {"nachVorne", false}},
        [&](const Antwort& a) { alarm = a; });
    // alarm_starten answers at once although the server is still frozen.
    ASSERT_TRUE(alarm.has_value());
    EXPECT_TRUE(alarm->ok());
    server.anhalten(false);
    // Runs one queued task, which must be the volume check's answer now that the server replies
    // again.
    schleife.eineAbarbeiten();
    ASSERT_TRUE(lautstaerke.has_value());
    EXPECT_TRUE(lautstaerke->ok());
    befehle.aufrufen("alarm_stoppen", Json::object(), [](const Antwort&) {});
}

}  // namespace
}  // namespace kellvio::linux

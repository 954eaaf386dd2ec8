#include "alarm_maschine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <map>
#include <thread>

#include "alarm_attrappen.hpp"

namespace kellvio {
namespace {

using attrappe::laenge;

// The line expected each time the self-check finds the alarm silent; the tests compare whole log
// vectors, so this text must match exactly.
const char* const spieltNicht = "Alarm spielt nicht mehr – Audio-Ausgabe wird neu geöffnet";

// The built-in sounds as the program carries them: real WAV files, made once for all tests.
std::span<const std::uint8_t> toene(Ton ton) {
    // The function-local static runs the lambda only on the first call, so tonWav is called once
    // per tonTabelle entry for the whole test run.
    static const auto dateien = [] {
        std::map<Ton, std::vector<std::uint8_t>> d;
        for (const auto& e : tonTabelle) d[e.ton] = tonWav(e.ton);
        return d;
    }();
    // at() throws for a Ton that is not in tonTabelle; the returned span points into the static
    // map, so it stays valid after the call.
    return dateien.at(ton);
}

// Members are built in declaration order, so audio, lautstaerke and protokoll exist before
// maschine takes references to them; the log callback appends every line to protokoll.
class AlarmMaschineTest : public ::testing::Test {
protected:
    attrappe::Audio audio;
    attrappe::Lautstaerke lautstaerke;
    std::vector<std::string> protokoll;
    AlarmMaschine maschine{audio, lautstaerke, toene,
                           [this](std::string_view z) { protokoll.emplace_back(z); }};
};

// One case: the sound name and volume handed to Starten, and the sound and volume expected at the
// player.
struct Start {
    const char* ton;
    float lautstaerke;
    Ton erwarteterTon;
    float erwarteteLautstaerke;
};

class AlarmStarten : public AlarmMaschineTest, public ::testing::WithParamInterface<Start> {};

// The sound is recognised by its sample count, since each built-in sound has its own length.
TEST_P(AlarmStarten, spieltDenTonEndlosMitBegrenzterLautstaerke) {
    maschine.behandeln(Starten{GetParam().ton, GetParam().lautstaerke, false});
    auto w = audio.letzte();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->proben, laenge(GetParam().erwarteterTon));
    EXPECT_EQ(w->wiederholungen, std::nullopt) << "an alarm loops without end";
    EXPECT_FLOAT_EQ(w->lautstaerke, GetParam().erwarteteLautstaerke);
    EXPECT_TRUE(maschine.klingelt()) << "silent or not, the alarm is current";
}

// Only the exact lowercase name matches: "Dringend", the empty name and "unbekannt" all fall back
// to Klassik. The volume is clamped into 0..1, so 1.7 and infinity become 1.0 and -0.2 becomes
// 0.0.
INSTANTIATE_TEST_SUITE_P(
    Faelle, AlarmStarten,
    ::testing::Values(Start{"dringend", 0.5F, Ton::Dringend, 0.5F},
                      Start{"Dringend", 1.7F, Ton::Klassik, 1.0F}, Start{"", -0.2F, Ton::Klassik, 0.0F},
                      Start{"unbekannt", 1.0F, Ton::Klassik, 1.0F},
                      Start{"glocke", std::numeric_limits<float>::infinity(), Ton::Glocke, 1.0F}));

// A second start drops the first player and opens a fresh output instead of reusing the old one,
// so oeffnungen goes from 1 to 2.
TEST_F(AlarmMaschineTest, einZweiterStartErsetztDenAlarmAufNeuerAusgabe) {
    maschine.behandeln(Starten{"glocke", 1.0F, false});
    auto erste = audio.letzte();
    maschine.behandeln(Starten{"sirene", 0.4F, false});
    EXPECT_FALSE(erste->laeuft);
    EXPECT_EQ(audio.oeffnungen, 2) << "the default device may have changed in between";
    EXPECT_EQ(audio.letzte()->proben, laenge(Ton::Sirene));
    EXPECT_TRUE(audio.letzte()->laeuft);
}

// Stoppen releases only the alarm player; the test sound started by Abspielen keeps running.
TEST_F(AlarmMaschineTest, stoppenBeendetDenAlarmSofortUndLaesstDenProbetonAusklingen) {
    maschine.behandeln(Starten{"klassik", 1.0F, false});
    auto alarm = audio.letzte();
    maschine.behandeln(Abspielen{"warnung", 1.0F, 0});
    auto probe = audio.letzte();
    maschine.behandeln(Stoppen{});
    EXPECT_FALSE(alarm->laeuft);
    EXPECT_TRUE(probe->laeuft);
    EXPECT_FALSE(maschine.klingelt());
}

// With nothing ringing, Stoppen still runs its completion callback but opens no output and makes
// no volume call.
TEST_F(AlarmMaschineTest, stoppenOhneAlarmAendertNichts) {
    bool erledigt = false;
    maschine.behandeln(Stoppen{[&] { erledigt = true; }});
    EXPECT_TRUE(erledigt);
    EXPECT_EQ(audio.oeffnungen, 0);
    EXPECT_TRUE(lautstaerke.schritte.empty());
}

// From muted at {0.3, 0.15}, a start with the raise flag unmutes and scales the channels so the
// level reads 0.6 and the second channel 0.3, keeping their 2:1 ratio; Stoppen then restores the
// mute and the exact original channels.
TEST_F(AlarmMaschineTest, stummBeiDreissigWirdLautAufSechzigUndDanachWiederStummAufDreissig) {
    lautstaerke.stand = {"lautsprecher", {0.3, 0.15}, true};
    maschine.behandeln(Starten{"klassik", 1.0F, true});
    EXPECT_FALSE(lautstaerke.stand.stumm);
    EXPECT_DOUBLE_EQ(lautstaerke.stand.pegel(), 0.6);
    EXPECT_DOUBLE_EQ(lautstaerke.stand.kanaele[1], 0.3) << "the balance between the channels is kept";
    maschine.behandeln(Stoppen{});
    EXPECT_TRUE(lautstaerke.stand.stumm);
    EXPECT_EQ(lautstaerke.stand.kanaele, (std::vector<double>{0.3, 0.15}));
}

// At 0.8 and unmuted the start only reads the volume, yet Stoppen still writes back the saved
// level and unmute state, which adds the two recorded steps.
TEST_F(AlarmMaschineTest, achtzigProzentLautBleibenUnberuehrtUndWerdenZurueckgeschrieben) {
    lautstaerke.stand = {"lautsprecher", {0.8, 0.8}, false};
    maschine.behandeln(Starten{"klassik", 1.0F, true});
    EXPECT_EQ(lautstaerke.schritte, std::vector<std::string>{"lesen"});
    maschine.behandeln(Stoppen{});
    EXPECT_EQ(lautstaerke.schritte,
              (std::vector<std::string>{"lesen", "pegel lautsprecher", "laut lautsprecher"}));
    EXPECT_DOUBLE_EQ(lautstaerke.stand.pegel(), 0.8);
}

// The second start reads and raises nothing, so the state saved at the first start (0.3, muted) is
// restored and the user's 0.9 is overwritten.
TEST_F(AlarmMaschineTest, zweiStartsStellenDenStandVorDemErstenWiederHer) {
    maschine.behandeln(Starten{"klassik", 1.0F, true});
    lautstaerke.stand.kanaele = {0.9, 0.9};  // the user turns it up while it rings
    lautstaerke.schritte.clear();
    maschine.behandeln(Starten{"dringend", 1.0F, true});
    EXPECT_TRUE(lautstaerke.schritte.empty()) << "nothing is read or raised a second time";
    maschine.behandeln(Stoppen{});
    EXPECT_EQ(lautstaerke.stand.kanaele, (std::vector<double>{0.3, 0.3}));
    EXPECT_TRUE(lautstaerke.stand.stumm);
}

TEST_F(AlarmMaschineTest, zurueckGehtEsAufDasGesicherteGeraetAuchWennEinAnderesStandardIst) {
    maschine.behandeln(Starten{"klassik", 1.0F, true});
    lautstaerke.stand.geraet = "kopfhoerer";  // the default device changed while it rang
    lautstaerke.schritte.clear();
    maschine.behandeln(Stoppen{});
    EXPECT_EQ(lautstaerke.schritte, std::vector<std::string>{"pegel lautsprecher"})
        << "the saved device is addressed by name, never the new default";
}

// If verbinden returns nullptr the alarm still plays; because nothing was saved, Stoppen makes no
// volume step even after the volume becomes reachable again.
TEST_F(AlarmMaschineTest, ohneErreichbareLautstaerkeKlingeltEsUnveraendertUndNichtsWirdZurueckgestellt) {
    lautstaerke.erreichbar = false;
    maschine.behandeln(Starten{"klassik", 1.0F, true});
    EXPECT_NE(audio.letzte(), nullptr);
    lautstaerke.erreichbar = true;
    maschine.behandeln(Stoppen{});
    EXPECT_TRUE(lautstaerke.schritte.empty());
}

// The level write fails at the start but the unmute succeeds; Stoppen still mutes again, because
// that change did happen.
TEST_F(AlarmMaschineTest, wasGeaendertWurdeKommtZurueckAuchWennDerAndereSchrittScheiterte) {
    lautstaerke.pegelGeht = false;
    maschine.behandeln(Starten{"klassik", 1.0F, true});
    EXPECT_FALSE(lautstaerke.stand.stumm);
    lautstaerke.pegelGeht = true;
    maschine.behandeln(Stoppen{});
    EXPECT_TRUE(lautstaerke.stand.stumm) << "unmuted for the alarm, muted again after it";
}

// When oeffnen fails, the start logs the failure once. Each self-check then logs spieltNicht and
// the failed retry, and once opening works again it starts the remembered Glocke at 0.7; after
// that a self-check logs nothing.
TEST_F(AlarmMaschineTest, ohneGeraetMeldetDieSelbstpruefungAlleFuenfSekundenUndKlingeltSobaldEsGeht) {
    audio.oeffnenFehler = "kein Gerät";
    maschine.behandeln(Starten{"glocke", 0.7F, false});
    EXPECT_EQ(protokoll, std::vector<std::string>{"Audio-Ausgabe nicht verfügbar: kein Gerät"});
    maschine.selbstpruefung();
    EXPECT_EQ(protokoll, (std::vector<std::string>{"Audio-Ausgabe nicht verfügbar: kein Gerät", spieltNicht,
                                                   "Audio-Ausgabe nicht verfügbar: kein Gerät"}));
    audio.oeffnenFehler.reset();
    maschine.selbstpruefung();
    ASSERT_NE(audio.letzte(), nullptr);
    EXPECT_EQ(audio.letzte()->proben, laenge(Ton::Glocke));
    EXPECT_FLOAT_EQ(audio.letzte()->lautstaerke, 0.7F);
    protokoll.clear();
    maschine.selbstpruefung();
    EXPECT_TRUE(protokoll.empty()) << "a playing alarm is left alone";
}

// The player reports it is no longer playing, so one self-check logs once, releases the old
// player, opens a second output and restarts the same sound on it.
TEST_F(AlarmMaschineTest, einVerstummterAlarmWirdAufNeuerAusgabeNeuGestartet) {
    maschine.behandeln(Starten{"sirene", 0.5F, false});
    auto alt = audio.letzte();
    alt->spielt = false;  // the sound server went away
    maschine.selbstpruefung();
    EXPECT_EQ(protokoll, std::vector<std::string>{spieltNicht});
    EXPECT_FALSE(alt->laeuft);
    EXPECT_EQ(audio.oeffnungen, 2);
    EXPECT_EQ(audio.letzte()->proben, laenge(Ton::Sirene));
    EXPECT_TRUE(audio.letzte()->laeuft);
}

// Without an alarm the self-check neither opens an output nor logs anything.
TEST_F(AlarmMaschineTest, dieSelbstpruefungOhneAlarmTutNichts) {
    maschine.selbstpruefung();
    EXPECT_EQ(audio.oeffnungen, 0);
    EXPECT_TRUE(protokoll.empty());
}

// A repeat count of 0 becomes one play and a volume of 2.0 is clamped to 1.0. The second test
// sound releases the first but reuses the open output (oeffnungen stays 1), and test sounds never
// make klingelt true.
TEST_F(AlarmMaschineTest, abspielenSpieltMindestensEinmalUndSchneidetDenVorigenAb) {
    maschine.behandeln(Abspielen{"warnung", 0.8F, 0});
    auto erste = audio.letzte();
    EXPECT_EQ(erste->wiederholungen, 1U);
    EXPECT_EQ(erste->proben, laenge(Ton::Warnung));
    maschine.behandeln(Abspielen{"dringend", 2.0F, 2});
    EXPECT_FALSE(erste->laeuft);
    EXPECT_EQ(audio.letzte()->wiederholungen, 2U);
    EXPECT_FLOAT_EQ(audio.letzte()->lautstaerke, 1.0F);
    EXPECT_EQ(audio.oeffnungen, 1) << "an open output is reused for test sounds";
    EXPECT_FALSE(maschine.klingelt());
}

// Setting kaputtBis to the current count makes that output refuse to play, so the machine reopens
// and plays on output 2. The third time reopening fails as well, which gives a single failure line
// and no spieltNicht, since no alarm rings.
TEST_F(AlarmMaschineTest, einProbetonOeffnetEineZerbrocheneAusgabeNeu) {
    maschine.behandeln(Abspielen{"warnung", 1.0F, 0});
    audio.kaputtBis = audio.oeffnungen;  // the sound server restarted while nothing rang
    maschine.behandeln(Abspielen{"warnung", 1.0F, 0});
    EXPECT_EQ(audio.oeffnungen, 2);
    EXPECT_EQ(audio.wiedergaben.size(), 2U) << "the warning is heard on the new output";
    audio.oeffnenFehler = "kein Gerät";
    audio.kaputtBis = audio.oeffnungen;
    maschine.behandeln(Abspielen{"warnung", 1.0F, 0});
    EXPECT_EQ(protokoll, std::vector<std::string>{"Audio-Ausgabe nicht verfügbar: kein Gerät"});
}

// A test sound that has finished is released at the next self-check, without any log line.
TEST_F(AlarmMaschineTest, einAusgespielterProbetonWirdBeiDerSelbstpruefungFreigegeben) {
    maschine.behandeln(Abspielen{"warnung", 1.0F, 1});
    auto probe = audio.letzte();
    probe->spielt = false;
    maschine.selbstpruefung();
    EXPECT_FALSE(probe->laeuft);
    EXPECT_TRUE(protokoll.empty());
}

// Opening always fails with "weg", so the start logs one line and every quiet 10 ms interval adds
// a self-check's two lines; 7 lines therefore means at least three self-checks ran (1 + 2·3).
TEST(AlarmSchleife, arbeitetInReihenfolgePrueftInPausenUndEndetMitDemKanal) {
    attrappe::Audio audio;
    attrappe::Lautstaerke lautstaerke;
    std::atomic<int> zeilen = 0;
    AlarmMaschine maschine(audio, lautstaerke, toene, [&](std::string_view) { ++zeilen; });
    auto kanal = std::make_shared<AlarmKanal>();
    Alarm alarm(kanal);
    audio.oeffnenFehler = "weg";

    std::thread faden([&] { alarmSchleife(*kanal, maschine, std::chrono::milliseconds(10)); });
    alarm.starten({"klassik", 1.0F, false});
    EXPECT_TRUE(alarm.aktiv());
    // Each quiet interval brings one self-check: two lines each.
    while (zeilen < 7) std::this_thread::yield();
    // Stoppen's callback runs on the loop thread; waiting for it makes sure the stop was handled
    // before the channel closes.
    std::promise<void> gestoppt;
    alarm.stoppen([&] { gestoppt.set_value(); });
    // aktiv flips on the caller's side at once, without waiting for the loop thread.
    EXPECT_FALSE(alarm.aktiv());
    gestoppt.get_future().wait();
    kanal->schliessen();
    faden.join();
    // With the channel closed and the thread joined, this start is dropped without error and never
    // reaches the machine.
    alarm.starten({"klassik", 1.0F, false});  // after the thread is gone: dropped, no failure
    EXPECT_FALSE(maschine.klingelt());
}

// A command sent before schliessen is still delivered, a send after it returns false, and only
// then does empfangen return Geschlossen.
TEST(AlarmSchleife, einGeschlossenerKanalLiefertErstNochDasWartende) {
    AlarmKanal kanal;
    kanal.senden(Stoppen{});
    kanal.schliessen();
    EXPECT_FALSE(kanal.senden(Stoppen{}));
    EXPECT_TRUE(std::holds_alternative<AlarmBefehl>(kanal.empfangen(std::chrono::seconds(1))));
    EXPECT_TRUE(std::holds_alternative<Geschlossen>(kanal.empfangen(std::chrono::seconds(1))));
}

}  // namespace
}  // namespace kellvio

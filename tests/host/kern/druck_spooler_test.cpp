/*
 * Tests the printer status texts, the check made before printing, and the spooler print path
 * against a scripted fake spooler. Probespooler hands out a Probezugang for each named
 * Probedrucker. That access object writes what the code under test did (job count, title, data,
 * polls, deletions) back into its Probedrucker. Probetakt advances a virtual clock on each wait,
 * so a 20-second watch runs instantly and its length can be checked exactly. Each test scripts a
 * printer's state, its hand-over results and a verlauf function giving the job's state per poll,
 * then compares the returned Status and the counters.
 */
#include "druck_spooler.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kellvio {
namespace {

using namespace std::chrono_literals;

const std::string kPapier = "Drucker: Papier ist leer.";
const std::string kDeckel = "Drucker: Deckel offen.";
const std::string kStau = "Drucker: Papierstau.";
const std::string kOffline = "Drucker ist offline – eingeschaltet und Kabel eingesteckt?";
const std::string kAngehalten = "Druckerwarteschlange ist angehalten (Windows: Drucker → „Fortsetzen“).";
const std::string kAbgelehnt = "Drucker ist in Windows auf „Offline verwenden“ gestellt.";
const std::string kFehler = "Drucker meldet einen Fehler.";
const std::string kReagiertNicht = "Drucker reagiert nicht – eingeschaltet und Kabel eingesteckt?";

// Builds a state that differs from the default only in its list of reasons.
Druckerzustand mitGruenden(std::vector<std::string> gruende) {
    Druckerzustand zustand;
    zustand.gruende = std::move(gruende);
    return zustand;
}

// --- the state table -----------------------------------------------------------------------

struct Zeile {
    const char* fall;
    Druckerzustand zustand;
    std::optional<std::string> text;
};

class Statustext : public ::testing::TestWithParam<Zeile> {};

// Each row's expected text depends on the order of the checks. A state that holds two reasons
// expects the text of the one checked first, as the rows named "vor" show.
TEST_P(Statustext, ersteZutreffendeZeileGewinnt) {
    EXPECT_EQ(druckerstatustext(GetParam().zustand), GetParam().text) << GetParam().fall;
}

// Refusing jobs comes before paper-out in the table, so this state expects kAbgelehnt and not
// kPapier.
Druckerzustand abgelehntMitPapier() {
    auto z = mitGruenden({"media-empty-error"});
    z.nimmtAuftraege = false;
    return z;
}
// A paused queue comes before a general error.
Druckerzustand angehaltenMitFehler() {
    auto z = mitGruenden({"other-error"});
    z.angehalten = true;
    return z;
}

INSTANTIATE_TEST_SUITE_P(
    Tabelle, Statustext,
    ::testing::Values(
        Zeile{"bereit", {}, std::nullopt}, Zeile{"abgelehnt vor Papier", abgelehntMitPapier(), kAbgelehnt},
        Zeile{"papier", mitGruenden({"media-empty-error"}), kPapier},
        Zeile{"papier benoetigt", mitGruenden({"media-needed"}), kPapier},
        Zeile{"papier warnung", mitGruenden({"media-empty-warning"}), kPapier},
        Zeile{"papier vor deckel", mitGruenden({"cover-open-error", "media-empty-error"}), kPapier},
        Zeile{"deckel", mitGruenden({"cover-open-error"}), kDeckel},
        Zeile{"tuer", mitGruenden({"door-open-report"}), kDeckel},
        Zeile{"deckel vor stau", mitGruenden({"media-jam-error", "door-open"}), kDeckel},
        Zeile{"stau", mitGruenden({"media-jam-error"}), kStau},
        Zeile{"offline", mitGruenden({"offline-report"}), kOffline},
        Zeile{"abgeschaltet", mitGruenden({"shutdown"}), kOffline},
        Zeile{"offline vor pause", mitGruenden({"paused", "offline-report"}), kOffline},
        Zeile{"pause als grund", mitGruenden({"paused"}), kAngehalten},
        Zeile{"angehalten vor fehler", angehaltenMitFehler(), kAngehalten},
        Zeile{"sonstiger fehler", mitGruenden({"marker-supply-empty-error"}), kFehler},
        Zeile{"warnung ist kein problem", mitGruenden({"cups-missing-filter-warning"}), std::nullopt},
        Zeile{"verbindungsaufbau", mitGruenden({"connecting-to-device"}), std::nullopt}),
    [](const auto& info) {
        // gtest parameter names may hold only letters, digits and underscores, so spaces and other
        // signs in fall become '_'.
        std::string name = info.param.fall;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(Druckhindernis, alteGeraetemeldungenHaltenKeinenAuftragAuf) {
    // With gruendeAktuell false the device reasons do not block the job; the same reasons with it
    // set block it with the paper text.
    auto veraltet = mitGruenden({"media-empty-error", "offline-report"});
    veraltet.gruendeAktuell = false;
    EXPECT_EQ(druckhindernis(veraltet), std::nullopt);
    veraltet.gruendeAktuell = true;
    EXPECT_EQ(druckhindernis(veraltet), kPapier);
}

TEST(Druckhindernis, dieWarteschlangeSelbstZaehltImmer) {
    // The queue's own flags and a "paused" reason are judged even when the device reasons are
    // stale, unlike the paper reason in this same list.
    auto pause = mitGruenden({"paused", "media-empty-error"});
    pause.gruendeAktuell = false;
    EXPECT_EQ(druckhindernis(pause), kAngehalten);
    Druckerzustand gestoppt;
    gestoppt.gruendeAktuell = false;
    gestoppt.angehalten = true;
    EXPECT_EQ(druckhindernis(gestoppt), kAngehalten);
    Druckerzustand abgelehnt;
    abgelehnt.gruendeAktuell = false;
    abgelehnt.nimmtAuftraege = false;
    EXPECT_EQ(druckhindernis(abgelehnt), kAbgelehnt);
}

// --- a scripted spooler --------------------------------------------------------------------

struct Probedrucker {
    // An empty optional makes zustand() unreadable; the default empty state counts as ready.
    std::optional<Druckerzustand> zustand = Druckerzustand{};
    bool anlegenGelingt = true;
    bool uebergabeGelingt = true;
    // The job's state at poll number runde (1, 2, ...).
    std::function<Auftragsstand(int runde)> verlauf = [](int) {
        return Auftragsstand{Auftragslage::Fertig, ""};
    };
    // Runs on every deletion, after the counter has risen, so a test can change the printer state
    // at that moment.
    std::function<void(Probedrucker&)> beimLoeschen;
    // A job the spooler still keeps from an earlier hand-over: title → job id.
    std::map<std::string, int> frueher;

    // Counters and captured values written by Probezugang for the test to check.
    int angelegt = 0;
    std::string titel;
    std::vector<std::uint8_t> daten;
    int runden = 0;
    int geloescht = 0;
};

class Probezugang final : public Druckerzugang {
public:
    explicit Probezugang(Probedrucker& d) : d_(d) {}
    std::optional<Druckerzustand> zustand() override { return d_.zustand; }
    std::optional<int> auftragAnlegen(const std::string& titel) override {
        if (!d_.anlegenGelingt) return std::nullopt;
        d_.titel = titel;
        // Job ids start at 1 and double as the count of jobs created.
        return ++d_.angelegt;
    }
    bool datenUebergeben(int /*auftrag*/, std::span<const std::uint8_t> daten) override {
        // The data is kept even when the hand-over is scripted to fail.
        d_.daten.assign(daten.begin(), daten.end());
        return d_.uebergabeGelingt;
    }
    // runden rises before verlauf is called, so the first poll is round 1.
    Auftragsstand auftragLesen(int /*auftrag*/) override { return d_.verlauf(++d_.runden); }
    std::optional<int> auftragSuchen(const std::string& titel) override {
        auto stelle = d_.frueher.find(titel);
        if (stelle == d_.frueher.end()) return std::nullopt;
        return stelle->second;
    }
    void auftragLoeschen(int /*auftrag*/) override {
        ++d_.geloescht;
        if (d_.beimLoeschen) d_.beimLoeschen(d_);
    }

private:
    // Refers into Probespooler::drucker; std::map keeps element references valid when other
    // printers are added.
    Probedrucker& d_;
};

class Probespooler final : public Spooler {
public:
    std::vector<Spoolerdrucker> liste;
    std::optional<std::string> fehler;
    std::optional<std::string> standard;
    std::map<std::string, Probedrucker> drucker;
    int geoeffnet = 0;

    Ergebnis<std::vector<Spoolerdrucker>> auflisten() override {
        if (fehler) return Fehler{*fehler};
        return liste;
    }
    std::optional<std::string> standardname() override { return standard; }
    std::unique_ptr<Druckerzugang> oeffnen(const std::string& name) override {
        ++geoeffnet;
        auto stelle = drucker.find(name);
        // An unknown name yields nullptr; geoeffnet still counts the attempt.
        if (stelle == drucker.end()) return nullptr;
        return std::make_unique<Probezugang>(stelle->second);
    }
};

class Probetakt final : public Takt {
public:
    // Virtual time: jetzt returns zeit and warten only adds to it, so waiting costs no real time
    // and gewartet sums every wait.
    std::chrono::steady_clock::time_point zeit{};
    std::chrono::milliseconds gewartet{0};
    std::chrono::steady_clock::time_point jetzt() override { return zeit; }
    void warten(std::chrono::milliseconds dauer) override {
        zeit += dauer;
        gewartet += dauer;
    }
};

constexpr const char* kDaten = "G0AbdBM=";  // 1B 40 1B 74 13

class Spoolerdruck : public ::testing::Test {
protected:
    Probespooler spooler;
    Probetakt takt;
    // Declared after spooler so that the map exists when the reference is taken. It creates the
    // Theke entry with the default script: ready, creation and hand-over succeed, and the job is
    // done at the first poll.
    Probedrucker& theke = spooler.drucker["Theke"];

    Status drucken(std::string_view daten = kDaten, const std::string& name = "Theke") {
        return spoolerDrucken(spooler, takt, name, daten);
    }
};

TEST_F(Spoolerdruck, fertigerAuftragIstErfolgNachEinemAbfrageabstand) {
    auto status = drucken();
    ASSERT_TRUE(status.ok()) << status.fehler();
    EXPECT_EQ(theke.titel, "kellvio Bon");
    EXPECT_EQ(theke.daten, (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x74, 0x13}));
    // One poll after one 400 ms wait; the waits in the later tests are multiples of this step.
    EXPECT_EQ(takt.gewartet, 400ms);
    EXPECT_EQ(theke.geloescht, 0);
}

TEST_F(Spoolerdruck, auftragDerAusDerWarteschlangeVerschwindetGiltAlsGedruckt) {
    theke.verlauf = [](int runde) {
        // The job is gone at round 3: three waits of 400 ms give 1200 ms.
        return Auftragsstand{runde < 3 ? Auftragslage::Laeuft : Auftragslage::Verschwunden, ""};
    };
    EXPECT_TRUE(drucken().ok());
    EXPECT_EQ(takt.gewartet, 1200ms);
}

TEST_F(Spoolerdruck, ungueltigeDatenBeruehrenDenSpoolerNicht) {
    // Both strings are refused as print data before any printer is opened, as geoeffnet shows.
    for (const char* daten : {"%%%%", "QQ"}) {
        auto status = drucken(daten);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.fehler(), "Ungültige Druckdaten.");
    }
    EXPECT_EQ(spooler.geoeffnet, 0);
}

TEST_F(Spoolerdruck, unbekannterDruckerWirdMitDemGetipptenNamenGemeldet) {
    auto status = drucken(kDaten, "theke 2");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.fehler(), "Windows-Drucker „theke 2“ nicht gefunden – in Windows noch installiert?");
    // spoolerPruefen gives the same text for the missing printer as the print attempt does.
    EXPECT_EQ(spoolerPruefen(spooler, "theke 2").fehler(), status.fehler());
}

TEST_F(Spoolerdruck, unlesbarerOderGestoerterDruckerBekommtNichts) {
    // Each of these states stops the call before a job is created, so angelegt stays 0 over all
    // three calls.
    theke.zustand = std::nullopt;
    EXPECT_EQ(drucken().fehler(), "Druckerstatus nicht lesbar.");
    theke.zustand = mitGruenden({"paused"});
    EXPECT_EQ(drucken().fehler(), kAngehalten);
    theke.zustand = mitGruenden({"cover-open-error"});
    EXPECT_EQ(drucken().fehler(), kDeckel);
    EXPECT_EQ(theke.angelegt, 0);
}

TEST_F(Spoolerdruck, veraltetePapiermeldungLaesstDenAuftragDurch) {
    theke.zustand = mitGruenden({"media-empty-error"});
    theke.zustand->gruendeAktuell = false;  // idle queue: the last job's word
    EXPECT_TRUE(drucken().ok());
    EXPECT_EQ(theke.angelegt, 1);
}

TEST_F(Spoolerdruck, alteMeldungDieDasBackendNochNichtGeloeschtHatZaehltNicht) {
    theke.zustand = mitGruenden({"media-empty-error"});
    theke.zustand->gruendeAktuell = false;
    // The job already runs, but its backend has not yet cleared the earlier job's paper-out.
    theke.verlauf = [this](int runde) {
        // Rounds 1 and 2 still carry the earlier paper-out, round 3 is clear and round 4 finishes.
        // The test expects success without deletion, so a reason already present before the job is
        // not held against it while it stays.
        theke.zustand = mitGruenden(runde < 3 ? std::vector<std::string>{"media-empty-error"}
                                              : std::vector<std::string>{});
        return Auftragsstand{runde < 4 ? Auftragslage::Laeuft : Auftragslage::Fertig, ""};
    };
    EXPECT_TRUE(drucken().ok());
    EXPECT_EQ(theke.geloescht, 0);
}

TEST_F(Spoolerdruck, eineAlteMeldungZaehltWiederSobaldSieNeuAuftaucht) {
    theke.zustand = mitGruenden({"media-empty-error"});
    theke.zustand->gruendeAktuell = false;
    theke.verlauf = [this](int runde) {
        // Round 1 still shows the stale paper-out, round 2 clears it and round 3 brings it back. A
        // reason that reappears after vanishing counts, so the watch stops at round 3 with the
        // paper text.
        theke.zustand = mitGruenden(runde == 2 ? std::vector<std::string>{}
                                               : std::vector<std::string>{"media-empty-error"});
        return Auftragsstand{Auftragslage::Laeuft, ""};
    };
    EXPECT_EQ(drucken().fehler(), kPapier);
    EXPECT_EQ(theke.runden, 3);
}

TEST_F(Spoolerdruck, eineBleibendeAlteMeldungWirdBeimAufgebenGenannt) {
    theke.zustand = mitGruenden({"media-empty-error"});
    theke.zustand->gruendeAktuell = false;
    theke.verlauf = [](int) { return Auftragsstand{Auftragslage::Laeuft, ""}; };
    EXPECT_EQ(drucken().fehler(), kPapier);
    // The stale reason never clears and the job never ends, so the watch runs to its time limit
    // (51 polls, as in the hanging-job test) and names that reason instead of the no-response
    // text.
    EXPECT_EQ(theke.runden, 51);
}

TEST_F(Spoolerdruck, abgelehnterAuftragUndGescheiterteUebergabe) {
    theke.anlegenGelingt = false;
    EXPECT_EQ(drucken().fehler(), "Druckauftrag an „Theke“ konnte nicht angelegt werden.");
    theke.anlegenGelingt = true;
    theke.uebergabeGelingt = false;
    EXPECT_EQ(drucken().fehler(), "Daten konnten nicht an „Theke“ übergeben werden.");
    EXPECT_EQ(theke.geloescht, 1) << "an unfinished job must not stay in the queue";
    // Neither a failed creation nor a failed hand-over leads to any poll.
    EXPECT_EQ(theke.runden, 0);
}

TEST_F(Spoolerdruck, haengenderAuftragWirdNachZwanzigSekundenGeloescht) {
    theke.verlauf = [](int) { return Auftragsstand{Auftragslage::Laeuft, ""}; };
    EXPECT_EQ(drucken().fehler(), kReagiertNicht);
    EXPECT_EQ(theke.geloescht, 1);
    // 50 polls reach exactly 20 s, which is not yet "more than 20 s".
    EXPECT_EQ(theke.runden, 51);
    // 51 waits of 400 ms make 20400 ms.
    EXPECT_EQ(takt.gewartet, 20400ms);
}

TEST_F(Spoolerdruck, dieMeldungDesAuftragsGehtDerZeitueberschreitungVor) {
    theke.verlauf = [](int) { return Auftragsstand{Auftragslage::Laeuft, "Etikett klemmt"}; };
    // When the watch gives up, the job's own message is returned in place of the timeout text.
    EXPECT_EQ(drucken().fehler(), "Drucker meldet: Etikett klemmt");
}

TEST_F(Spoolerdruck, gescheiterterAuftragOhneMeldungIstEinFehler) {
    theke.verlauf = [](int runde) {
        // The job fails at round 2 after two waits (800 ms); with an empty message the general
        // error text is used, and the job is deleted.
        return Auftragsstand{runde < 2 ? Auftragslage::Laeuft : Auftragslage::Gescheitert, ""};
    };
    EXPECT_EQ(drucken().fehler(), kFehler);
    EXPECT_EQ(theke.geloescht, 1);
    EXPECT_EQ(takt.gewartet, 800ms);
}

TEST_F(Spoolerdruck, druckerproblemWaehrendDesAuftragsBeendetDieWacheSofort) {
    theke.verlauf = [this](int) {
        theke.zustand = mitGruenden({"media-empty-error"});  // reported by the running job
        // The printer-state reason wins over the job's message, and the watch ends at the first
        // poll that sees it.
        return Auftragsstand{Auftragslage::Laeuft, "nicht gezeigt"};
    };
    EXPECT_EQ(drucken().fehler(), kPapier);
    EXPECT_EQ(theke.runden, 1);
    EXPECT_EQ(theke.geloescht, 1);
}

TEST_F(Spoolerdruck, einMitDemAuftragVerschwundenesProblemWirdTrotzdemGenannt) {
    theke.verlauf = [this](int) {
        theke.zustand = mitGruenden({"offline-report"});
        return Auftragsstand{Auftragslage::Laeuft, ""};
    };
    // Deletion clears the printer state, so the expected offline text must be taken before
    // auftragLoeschen runs.
    theke.beimLoeschen = [](Probedrucker& d) { d.zustand = Druckerzustand{}; };
    EXPECT_EQ(drucken().fehler(), kOffline);
}

// A restart while a copy printed loses the answer, not the job: the spooler still knows how it
// ended, and only a job that did not print may be sent again.
TEST_F(Spoolerdruck, einSchonUebergebenerAuftragWirdNichtNochEinmalGedruckt) {
    struct Fall {
        std::optional<Auftragslage> frueher;  // nullopt: the spooler keeps no such job
        int angelegt;
        int runden;  // polls: 1 for the look at the earlier job, then the watch
    };
    // Fertig: the earlier job printed, so nothing is created and only the lookup poll runs.
    // Laeuft: the earlier job is watched until it finishes at round 3, still without a new job.
    // Gescheitert or Verschwunden: a new job is created and finishes at round 2. No earlier job:
    // the single poll watches the new one.
    const Fall faelle[] = {
        {Auftragslage::Fertig, 0, 1},       {Auftragslage::Laeuft, 0, 3}, {Auftragslage::Gescheitert, 1, 2},
        {Auftragslage::Verschwunden, 1, 2}, {std::nullopt, 1, 1},
    };
    for (const auto& fall : faelle) {
        Probespooler spooler;
        Probedrucker& d = spooler.drucker["Theke"];
        // The spooler is asked by title, which is "kellvio Bon " followed by the kennung passed
        // in; 41 is the earlier job's id.
        if (fall.frueher) d.frueher["kellvio Bon theke-17/2"] = 41;
        d.verlauf = [&](int runde) {
            // Round 1 reports the earlier job's state; the later rounds script the watch of
            // whichever job follows.
            if (runde == 1 && fall.frueher) return Auftragsstand{*fall.frueher, ""};
            return Auftragsstand{runde < fall.runden ? Auftragslage::Laeuft : Auftragslage::Fertig, ""};
        };
        // takt comes from the fixture and keeps running across the cases; only the spooler and its
        // printer are new for each case.
        auto status = spoolerDrucken(spooler, takt, "Theke", kDaten, "theke-17/2");
        ASSERT_TRUE(status.ok()) << status.fehler();
        EXPECT_EQ(d.angelegt, fall.angelegt);
        EXPECT_EQ(d.runden, fall.runden);
        if (fall.angelegt > 0) {
            EXPECT_EQ(d.titel, "kellvio Bon theke-17/2");
        }
    }
}

// Once the quit has begun no job is created; one the spooler finished earlier still counts.
TEST_F(Spoolerdruck, nachBeginnDesBeendensEntstehtKeinAuftragMehr) {
    Uebergaben uebergaben;
    uebergaben.schliessen();
    auto status = spoolerDrucken(spooler, takt, "Theke", kDaten, "theke-18/1", &uebergaben);
    EXPECT_EQ(status.ok() ? "ok" : status.fehler(), kUebergabeBeimBeenden);
    EXPECT_EQ(theke.angelegt, 0);

    // An earlier finished job found by its title still gives success even after closing, since no
    // new job is needed.
    theke.frueher["kellvio Bon theke-17/1"] = 41;
    theke.verlauf = [](int) { return Auftragsstand{Auftragslage::Fertig, ""}; };
    EXPECT_TRUE(spoolerDrucken(spooler, takt, "Theke", kDaten, "theke-17/1", &uebergaben).ok());
    EXPECT_EQ(theke.angelegt, 0);
}

TEST_F(Spoolerdruck, eineKennungAusFremdenZeichenLegtNichtsAn) {
    // The kennung goes into the job title. Empty, a space, a quote, non-ASCII and a newline are
    // each refused as invalid print data.
    for (const char* kennung : {"", "a b", "a\"x", "ä", "\n"}) {
        EXPECT_EQ(spoolerDrucken(spooler, takt, "Theke", kDaten, kennung).fehler(), "Ungültige Druckdaten.");
    }
    // 121 characters are refused as well, and none of these calls opens the printer.
    EXPECT_EQ(spoolerDrucken(spooler, takt, "Theke", kDaten, std::string(121, 'a')).fehler(),
              "Ungültige Druckdaten.");
    EXPECT_EQ(spooler.geoeffnet, 0);
}

TEST_F(Spoolerdruck, pruefenZeigtAuchDieLetzteGeraetemeldung) {
    EXPECT_TRUE(spoolerPruefen(spooler, "Theke").ok());
    theke.zustand = mitGruenden({"media-empty-error"});
    // Unlike druckhindernis, spoolerPruefen reports a stale device reason too.
    theke.zustand->gruendeAktuell = false;
    EXPECT_EQ(spoolerPruefen(spooler, "Theke").fehler(), kPapier);
    theke.zustand = std::nullopt;
    EXPECT_EQ(spoolerPruefen(spooler, "Theke").fehler(), "Druckerstatus nicht lesbar.");
}

// --- the list ------------------------------------------------------------------------------

TEST(Druckerliste, eintraegeInSpoolerreihenfolgeMitStandardUndProblem) {
    Probespooler spooler;
    Druckerzustand pause;
    pause.angehalten = true;
    // Küche has a paused queue, which shows up as its problem text; the other entries have empty
    // states and a null problem.
    spooler.liste = {{"Theke", "usb://Epson/TM-T20", {}}, {"Küche", "", pause}, {"Theke2", "socket://x", {}}};
    // Only the entry whose name equals standardname gets standard true.
    spooler.standard = "Theke";
    auto liste = druckerListe(spooler);
    ASSERT_TRUE(liste.ok());
    EXPECT_EQ(liste.wert(), Json::parse(R"([
        {"name":"Theke","anschluss":"usb://Epson/TM-T20","standard":true,"problem":null},
        {"name":"Küche","anschluss":"","standard":false,
         "problem":"Druckerwarteschlange ist angehalten (Windows: Drucker → „Fortsetzen“)."},
        {"name":"Theke2","anschluss":"socket://x","standard":false,"problem":null}])"));

    spooler.standard.reset();
    auto ohneStandard = druckerListe(spooler);
    for (const auto& eintrag : ohneStandard.wert()) EXPECT_FALSE(eintrag.at("standard").get<bool>());
}

TEST(Druckerliste, leerUndUnlesbar) {
    Probespooler spooler;
    EXPECT_EQ(druckerListe(spooler).wert(), Json::array());
    // The spooler's list error is passed on, with a prefix, as the error of druckerListe.
    spooler.fehler = "Verbindung abgelehnt (0x6F)";
    EXPECT_EQ(druckerListe(spooler).fehler(), "Druckerliste nicht lesbar: Verbindung abgelehnt (0x6F)");
}

}  // namespace
}  // namespace kellvio

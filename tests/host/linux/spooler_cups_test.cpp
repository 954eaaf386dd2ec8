/*
 * Tests the Linux print path against the private cupsd of the test environment, and skips
 * everywhere else. Each queue made by Warteschlange points at a test backend that reads its
 * behaviour from a state file in the queue's own folder. The backend writes each printed job and a
 * trace line per job into that same folder, and the helpers read these back along with cupsd's job
 * list. Tests call spoolerDrucken, spoolerPruefen and druckerListe through a CupsSpooler, or the
 * registered print command. They compare the user-facing message, the job states and the printed
 * bytes, which shows whether faults, hangs, stale reports and restarts end as expected.
 */
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <thread>

#include "../kern/base64_kodieren.hpp"
#include "../kern/warteschleife.hpp"
#include "arbeiterpool.hpp"
#include "befehle.hpp"
#include "druck_befehle.hpp"
#include "druck_testhilfe.hpp"
#include "netzdruck.hpp"
#include "spooler_cups.hpp"
#include "uebergaben.hpp"

namespace kellvio {
namespace {

using namespace std::chrono_literals;
using linux::CupsSpooler;
using test::ausfuehren;
namespace fs = std::filesystem;

// One job as cupsGetJobs2 reports it; a missing title or format becomes an empty string.
struct Auftrag {
    int id;
    ipp_jstate_t zustand;
    std::string titel;
    std::string format;
};

// A raw queue on the test backend of the private cupsd, with its own folder for the backend's
// state file and output; removed again with every job it still has.
class Warteschlange {
public:
    explicit Warteschlange(const std::string& zusatz = "") {
        // Shared by every queue made in this process, so two queues in one test get distinct
        // names.
        static int zaehler = 0;
        // Zero-padded, so names sort in the order the queues were made.
        std::string nummer = std::to_string(++zaehler);
        // Example: pid 4711, third queue, zusatz "-z" gives "kv-4711-0003-z". Past four digits no
        // zeros are added, because the min keeps the padding at zero.
        name = "kv-" + std::to_string(::getpid()) + "-" +
               std::string(4 - std::min<std::size_t>(nummer.size(), 4), '0') + nummer + zusatz;
        char muster[] = "/tmp/kellvio-druck-XXXXXX";
        ordner = ::mkdtemp(muster);
        // mkdtemp creates the folder for its owner only; this adds read and search rights for
        // group and others, so other users can reach the files in it.
        fs::permissions(ordner, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        // The device URI carries the folder path, and the folder holds the backend's state file
        // and output.
        geraet = "kellvio-test:" + ordner.string();
        // lpadmin -E enables the queue and lets it accept jobs. Failure is recorded rather than
        // thrown, so SetUp can report it as a failed assertion.
        eingerichtet = ausfuehren({"lpadmin", "-p", name, "-E", "-v", geraet}) == 0;
    }
    // Deleting the queue with lpadmin also drops the jobs still on it; only then is the folder
    // removed.
    ~Warteschlange() {
        ausfuehren({"lpadmin", "-x", name});
        fs::remove_all(ordner);
    }
    Warteschlange(const Warteschlange&) = delete;
    Warteschlange& operator=(const Warteschlange&) = delete;

    // Replaces the whole state file with one line. Values used below include "papier-leer",
    // "haengt", "bereit" and "abbruch <text>".
    void zustand(const std::string& inhalt) const { std::ofstream(ordner / "zustand") << inhalt << "\n"; }

    // The default lists completed and cancelled jobs too; CUPS_WHICHJOBS_ACTIVE limits the list to
    // jobs not yet finished. The user argument 0 lists jobs of every user.
    [[nodiscard]] std::vector<Auftrag> auftraege(int welche = CUPS_WHICHJOBS_ALL) const {
        cups_job_t* jobs = nullptr;
        int anzahl = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.c_str(), 0, welche);
        std::vector<Auftrag> liste;
        // cupsGetJobs2 returns -1 on error. Clamping to 0 keeps the size_t cast from turning that
        // into a huge reservation, and the loop then does not run.
        liste.reserve(static_cast<std::size_t>(std::max(anzahl, 0)));
        for (int i = 0; i < anzahl; ++i) {
            liste.push_back({jobs[i].id, jobs[i].state, jobs[i].title ? jobs[i].title : "",
                             jobs[i].format ? jobs[i].format : ""});
        }
        cupsFreeJobs(anzahl, jobs);
        return liste;
    }

    // Reads the bytes the backend wrote for this job id. nullopt means the backend never printed
    // the job, and the fault tests rely on that.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> gedruckt(int auftrag) const {
        std::ifstream datei(ordner / ("auftrag-" + std::to_string(auftrag) + ".bin"), std::ios::binary);
        if (!datei) return std::nullopt;
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(datei), {});
    }

    // The queue's printer-state as cupsd reports it.
    [[nodiscard]] int druckerzustand() const {
        // Returns 0 when cupsd does not know the queue or reports no printer-state. Otherwise the
        // value is an IPP printer state such as IPP_PSTATE_PROCESSING.
        cups_dest_t* ziel = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
        if (ziel == nullptr) return 0;
        const char* wert = cupsGetOption("printer-state", ziel->num_options, ziel->options);
        const int zustand = wert != nullptr ? std::atoi(wert) : 0;
        cupsFreeDests(1, ziel);
        return zustand;
    }

    // What the backend saw: one line per job start ("<id> <state>") and per printed job.
    [[nodiscard]] std::string ablauf() const {
        // Returns the whole trace file as one string; the string is empty when the file does not
        // exist yet.
        std::ifstream datei(ordner / "ablauf");
        return {std::istreambuf_iterator<char>(datei), {}};
    }

    std::string name;
    fs::path ordner;
    std::string geraet;
    bool eingerichtet = false;
};

// A valid Base64 payload used as the default receipt.
const std::string kBon = "G0AbdBNIYWxsbwo=";

class CupsDruck : public ::testing::Test {
protected:
    void SetUp() override {
        // privatesCups tells whether the private cupsd is there; without it every CupsDruck test
        // is skipped.
        if (!test::privatesCups()) GTEST_SKIP() << "nur in der Testumgebung (scripts/testenv start)";
        ASSERT_TRUE(theke->eingerichtet) << "lpadmin konnte die Testwarteschlange nicht anlegen";
    }

    // Prints through the real clock to the fixture's queue.
    Status drucken(const std::string& daten = kBon) {
        return spoolerDrucken(spooler, takt, theke->name, daten);
    }
    // Maps success to "bereit", so one EXPECT_EQ covers both outcomes and a failure shows the
    // actual message.
    std::string text(const Status& status) { return status.ok() ? "bereit" : status.fehler(); }

    CupsSpooler spooler;
    Echtzeit takt;
    // Held by pointer so a test can delete the queue mid-test, as the list test does with reset.
    std::unique_ptr<Warteschlange> theke = std::make_unique<Warteschlange>();
};

// The payload is two leading bytes, then every byte value ascending and descending, 514 bytes in
// all. The exact copy in the output file shows the job was sent raw, with no filter changing it.
TEST_F(CupsDruck, jederBytewertKommtUnveraendertAlsRohauftragKellvioBonAn) {
    std::vector<std::uint8_t> bytes{0x1B, 0x40};
    for (int wert = 0; wert < 256; ++wert) bytes.push_back(static_cast<std::uint8_t>(wert));
    for (int wert = 255; wert >= 0; --wert) bytes.push_back(static_cast<std::uint8_t>(wert));

    auto status = drucken(test::base64Kodieren(bytes));
    ASSERT_TRUE(status.ok()) << status.fehler();
    auto auftraege = theke->auftraege();
    ASSERT_EQ(auftraege.size(), 1U);
    EXPECT_EQ(auftraege[0].zustand, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(auftraege[0].titel, "kellvio Bon");
    EXPECT_EQ(auftraege[0].format, "application/vnd.cups-raw");
    EXPECT_EQ(theke->gedruckt(auftraege[0].id), bytes);
}

TEST_F(CupsDruck, ungueltigeDatenLegenKeinenAuftragAn) {
    // "%%%%" holds characters outside Base64.
    EXPECT_EQ(text(drucken("%%%%")), "Ungültige Druckdaten.");
    // Seven characters do not fill whole four-character Base64 groups.
    EXPECT_EQ(text(drucken("G0AbdBM")), "Ungültige Druckdaten.");
    EXPECT_TRUE(theke->auftraege().empty());
}

// "../admin" checks that a name with path parts is still only an unknown printer, echoed back as
// typed. Printing and checking must give the same message.
TEST_F(CupsDruck, unbekannterDruckerMitDemGetipptenNamen) {
    for (const std::string& name : {"Gibt-es-nicht-" + std::to_string(::getpid()), std::string("../admin")}) {
        const std::string erwartet =
            "Windows-Drucker „" + name + "“ nicht gefunden – in Windows noch installiert?";
        EXPECT_EQ(text(spoolerDrucken(spooler, takt, name, kBon)), erwartet);
        EXPECT_EQ(text(spoolerPruefen(spooler, name)), erwartet);
    }
}

TEST_F(CupsDruck, angehalteneUndAblehnendeWarteschlangeBekommenNichts) {
    const std::string angehalten = "Druckerwarteschlange ist angehalten (Windows: Drucker → „Fortsetzen“).";
    // cupsdisable stops the queue. The queue is enabled again before cupsreject, so the second
    // half tests rejection alone.
    ASSERT_EQ(ausfuehren({"cupsdisable", theke->name}), 0);
    EXPECT_EQ(text(drucken()), angehalten);
    EXPECT_EQ(text(spoolerPruefen(spooler, theke->name)), angehalten);

    ASSERT_EQ(ausfuehren({"cupsenable", theke->name}), 0);
    ASSERT_EQ(ausfuehren({"cupsreject", theke->name}), 0);
    const std::string abgelehnt = "Drucker ist in Windows auf „Offline verwenden“ gestellt.";
    EXPECT_EQ(text(drucken()), abgelehnt);
    EXPECT_EQ(text(spoolerPruefen(spooler, theke->name)), abgelehnt);
    EXPECT_TRUE(theke->auftraege().empty());
}

struct Stoerung {
    const char* zustand;  // written to the backend's state file
    const char* meldung;
};

// Reuses the CupsDruck setup and queue, and runs once for each Stoerung below.
class CupsStoerung : public CupsDruck, public ::testing::WithParamInterface<Stoerung> {};

// Each fault state must cancel the job, leave no output and report the mapped message. The trace
// holds "<id> <first word of the state>". Example: "abbruch Etikettenrolle falsch eingelegt"
// expects "<id> abbruch\n".
TEST_P(CupsStoerung, auftragWirdGeloeschtUndDieStoerungGemeldet) {
    theke->zustand(GetParam().zustand);
    EXPECT_EQ(text(drucken()), GetParam().meldung);

    auto auftraege = theke->auftraege();
    ASSERT_EQ(auftraege.size(), 1U);
    EXPECT_EQ(auftraege[0].zustand, IPP_JSTATE_CANCELED) << "the job must not stay in the queue";
    EXPECT_FALSE(theke->gedruckt(auftraege[0].id).has_value());
    // The fault came from the backend that really ran the job.
    EXPECT_EQ(theke->ablauf(),
              std::to_string(auftraege[0].id) + " " +
                  std::string(GetParam().zustand).substr(0, std::string(GetParam().zustand).find(' ')) +
                  "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Zustaende, CupsStoerung,
    ::testing::Values(Stoerung{"papier-leer", "Drucker: Papier ist leer."},
                      Stoerung{"deckel-offen", "Drucker: Deckel offen."},
                      Stoerung{"stau", "Drucker: Papierstau."},
                      Stoerung{"offline", "Drucker ist offline – eingeschaltet und Kabel eingesteckt?"},
                      Stoerung{"fehler", "Drucker meldet einen Fehler."},
                      Stoerung{"abbruch Etikettenrolle falsch eingelegt",
                               "Drucker meldet: Etikettenrolle falsch eingelegt"}),
    [](const auto& info) {
        // Names each instance by the state's first word, with hyphens made underscores because
        // gtest names allow only letters, digits and underscores. Example: "papier-leer" becomes
        // "papier_leer", and the last entry becomes "abbruch".
        std::string name = info.param.zustand;
        name = name.substr(0, name.find(' '));
        for (char& c : name) c = c == '-' ? '_' : c;
        return name;
    });

TEST_F(CupsDruck, behobenePapierstoerungHaeltDenNaechstenBonNichtAuf) {
    theke->zustand("papier-leer");
    ASSERT_EQ(text(drucken()), "Drucker: Papier ist leer.");
    // cupsd keeps the last job's report on the idle queue; the check shows it ...
    EXPECT_EQ(text(spoolerPruefen(spooler, theke->name)), "Drucker: Papier ist leer.");

    theke->zustand("bereit");  // paper refilled
    ASSERT_EQ(text(drucken()), "bereit") << "a stale report must not refuse the job that clears it";
    // ... until the next job gives the printer a chance to report afresh.
    EXPECT_EQ(text(spoolerPruefen(spooler, theke->name)), "bereit");
    // Two jobs, the failed one and the one after the refill; only the second produced output.
    auto auftraege = theke->auftraege();
    ASSERT_EQ(auftraege.size(), 2U);
    EXPECT_TRUE(theke->gedruckt(auftraege[1].id).has_value());
}

// cupsd keeps a queue "processing" until a cancelled job's backend has ended, and shows what that
// backend reported until then. The next receipt must not take that for a live fault.
TEST_F(CupsDruck, einAbgebrochenerAuftragImAuslaufenHaeltDenNaechstenBonNichtAuf) {
    // The empty "festhalten" file keeps the backend of the cancelled job running until a
    // "loslassen" file appears. The processing state asserted below and the thread further down
    // depend on this.
    std::ofstream(theke->ordner / "festhalten");
    theke->zustand("papier-leer");
    ASSERT_EQ(text(drucken()), "Drucker: Papier ist leer.");
    ASSERT_EQ(theke->druckerzustand(), IPP_PSTATE_PROCESSING) << "the cancelled job's backend still runs";

    theke->zustand("bereit");  // paper refilled
    // The old backend ends only once the next job is queued, so that job meets the queue as cupsd
    // still holds the cancelled one.
    std::jthread loslassen([this](const std::stop_token& halt) {
        while (theke->auftraege().size() < 2 && !halt.stop_requested()) std::this_thread::sleep_for(20ms);
        // Releases the old backend once cupsd lists the second job, or as soon as a stop is
        // requested.
        std::ofstream(theke->ordner / "loslassen");
    });
    EXPECT_EQ(text(drucken()), "bereit");
    // Lets the thread end even if the second job never showed up; the jthread joins in its
    // destructor.
    loslassen.request_stop();
    auto auftraege = theke->auftraege();
    ASSERT_EQ(auftraege.size(), 2U);
    EXPECT_EQ(auftraege[0].zustand, IPP_JSTATE_CANCELED);
    EXPECT_TRUE(theke->gedruckt(auftraege[1].id).has_value());
}

// The job comes from lp rather than the spooler, so the fault belongs to someone else's job still
// running on the queue.
TEST_F(CupsDruck, pruefenMeldetDieStoerungEinesLaufendenFremdauftrags) {
    theke->zustand("offline");
    const auto datei = theke->ordner / "fremd.bin";
    std::ofstream(datei) << "x";
    ASSERT_EQ(ausfuehren({"lp", "-d", theke->name, "-o", "raw", datei.string()}), 0);
    const std::string offline = "Drucker ist offline – eingeschaltet und Kabel eingesteckt?";
    // The backend reports the fault shortly after cupsd starts it; wait for that state.
    const auto grenze = std::chrono::steady_clock::now() + 15s;
    std::string gemeldet;
    while ((gemeldet = text(spoolerPruefen(spooler, theke->name))) != offline &&
           std::chrono::steady_clock::now() < grenze) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(gemeldet, offline);
    EXPECT_EQ(text(drucken()), offline) << "a live fault refuses new jobs before they are created";
    // Still only the lp job: the refused receipt never became a job.
    EXPECT_EQ(theke->auftraege().size(), 1U);
}

// With "haengt" the backend never finishes. The spooler gives up after more than 20 s, cancels the
// job and leaves no active job behind.
TEST_F(CupsDruck, haengenderAuftragWirdNachZwanzigSekundenGeloescht) {
    theke->zustand("haengt");
    const auto beginn = std::chrono::steady_clock::now();
    EXPECT_EQ(text(drucken()), "Drucker reagiert nicht – eingeschaltet und Kabel eingesteckt?");
    EXPECT_GT(std::chrono::steady_clock::now() - beginn, 20s);
    auto auftraege = theke->auftraege();
    ASSERT_EQ(auftraege.size(), 1U);
    EXPECT_EQ(auftraege[0].zustand, IPP_JSTATE_CANCELED);
    EXPECT_TRUE(theke->auftraege(CUPS_WHICHJOBS_ACTIVE).empty());
}

// A restart lost the answer of an earlier hand-over of the same copy: cupsd's own record of that
// job decides. Printed → done without paper; still waiting → that job is watched to its end;
// cancelled → sent anew.
TEST_F(CupsDruck, einSchonUebergebenerAuftragWirdNachEinemNeustartNichtWiederholt) {
    const auto datei = theke->ordner / "frueher.bin";
    std::ofstream(datei) << "x";
    // Submits with the title form the spooler's own jobs carry ("kellvio Bon <kennung>"), standing
    // for a hand-over made before a restart.
    auto frueherUebergeben = [&](const std::string& kennung) {
        return ausfuehren(
            {"lp", "-d", theke->name, "-o", "raw", "-t", "kellvio Bon " + kennung, datei.string()});
    };
    // Polls the condition every 20 ms for up to 15 s and returns its last result, so a timeout
    // fails the ASSERT.
    auto warten = [&](auto bedingung) {
        const auto grenze = std::chrono::steady_clock::now() + 15s;
        while (!bedingung() && std::chrono::steady_clock::now() < grenze) std::this_thread::sleep_for(20ms);
        return bedingung();
    };
    auto aktive = [&] { return theke->auftraege(CUPS_WHICHJOBS_ACTIVE).size(); };

    // printed before the restart
    ASSERT_EQ(frueherUebergeben("kueche-1/1"), 0);
    ASSERT_TRUE(warten([&] { return aktive() == 0; }));
    EXPECT_EQ(text(spoolerDrucken(spooler, takt, theke->name, kBon, "kueche-1/1")), "bereit");
    // Still one job: the earlier printed job counts and nothing is sent again.
    EXPECT_EQ(theke->auftraege().size(), 1U);

    // still waiting at the printer: watched, not doubled
    theke->zustand("haengt");
    ASSERT_EQ(frueherUebergeben("kueche-2/1"), 0);
    // Waits until the backend trace shows the job started in the hung state.
    ASSERT_TRUE(warten([&] { return theke->ablauf().find("haengt") != std::string::npos; }));
    // The printer wakes up while the watch runs; whenever it does, one job is all it gets.
    std::jthread aufwachen([&] {
        std::this_thread::sleep_for(500ms);
        theke->zustand("bereit");
    });
    EXPECT_EQ(text(spoolerDrucken(spooler, takt, theke->name, kBon, "kueche-2/1")), "bereit");
    aufwachen.join();
    // Two jobs, kueche-1/1 and kueche-2/1; the watched job was not duplicated.
    EXPECT_EQ(theke->auftraege().size(), 2U);

    // cancelled before it printed: sent again
    theke->zustand("haengt");
    ASSERT_EQ(frueherUebergeben("kueche-3/1"), 0);
    ASSERT_TRUE(warten([&] { return aktive() == 1; }));
    // cancel -a cancels every job on the queue, so the earlier job ends without printing.
    ASSERT_EQ(ausfuehren({"cancel", "-a", theke->name}), 0);
    ASSERT_TRUE(warten([&] { return aktive() == 0; }));
    theke->zustand("bereit");
    EXPECT_EQ(text(spoolerDrucken(spooler, takt, theke->name, kBon, "kueche-3/1")), "bereit");
    auto auftraege = theke->auftraege();
    // Three jobs from lp plus the one the spooler sent again for kueche-3/1.
    ASSERT_EQ(auftraege.size(), 4U);
    EXPECT_EQ(auftraege.back().titel, "kellvio Bon kueche-3/1");
    EXPECT_TRUE(theke->gedruckt(auftraege.back().id).has_value());
}

// Through the registry as the program runs it, with a pool that starts with one thread: a
// kitchen printer that swallowed its job must not hold up the receipt at the counter.
TEST_F(CupsDruck, einHaengenderKuechenauftragHaeltDenBonAnDerThekeNichtAuf) {
    Warteschlange kueche("-kueche");
    ASSERT_TRUE(kueche.eingerichtet);
    kueche.zustand("haengt");
    Warteschleife schleife;
    Uebergaben uebergaben;
    Statusgedaechtnis druckerAntworten;
    // One worker thread at start. If the hung kitchen job held that thread, the counter's receipt
    // could not answer first.
    Arbeiterpool arbeiter{1};
    Befehlsregister befehle{schleife, arbeiter};
    linux::druckBefehleEintragen(befehle, uebergaben, druckerAntworten);
    std::vector<std::string> antworten;
    auto merken = [&](const char* wer) {
        return [&antworten, wer](const Antwort& a) {
            antworten.push_back(std::string(wer) + ": " + (a.ok() ? "bereit" : a.fehler()));
        };
    };
    befehle.aufrufen("drucken_windows", {{"name", kueche.name}, {"daten", kBon}}, merken("Küche"));
    befehle.aufrufen("drucken_windows", {{"name", theke->name}, {"daten", kBon}}, merken("Theke"));
    // Handles one pending item of the loop; the expected first answer is the counter's.
    schleife.eineAbarbeiten();
    EXPECT_EQ(antworten, std::vector<std::string>{"Theke: bereit"}) << "the counter's receipt came first";
    kueche.zustand("bereit");  // the printer wakes up and takes its job
    // The kitchen's answer arrives only after its backend has been released by the state change.
    schleife.eineAbarbeiten();
    EXPECT_EQ(antworten.back(), "Küche: bereit");
}

// Counts open descriptors of this process. The iterator's own descriptor is counted in every call,
// so comparing two counts is unaffected.
std::size_t offeneDateien() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(CupsDruck, keineVerbindungZuCupsBleibtOffen) {
    (void)theke->auftraege();  // the helper's own cached connection to cupsd opens here, once
    const std::size_t vorher = offeneDateien();
    EXPECT_TRUE(drucken().ok());
    EXPECT_TRUE(druckerListe(spooler).ok());
    EXPECT_FALSE(spoolerPruefen(spooler, "Gibt-es-nicht").ok());
    theke->zustand("stau");
    EXPECT_FALSE(drucken().ok());
    // The same count after printing, listing, a failed check and a failed print means none of
    // these left a connection open.
    EXPECT_EQ(offeneDateien(), vorher);
    EXPECT_TRUE(theke->auftraege(CUPS_WHICHJOBS_ACTIVE).empty());
}

// --- the list ------------------------------------------------------------------------------

const Json* eintragVon(const Json& liste, const std::string& name) {
    // Linear search by name; the returned pointer points into liste and lives only as long as
    // liste does.
    for (const auto& eintrag : liste) {
        if (eintrag.at("name") == name) return &eintrag;
    }
    return nullptr;
}

TEST_F(CupsDruck, listeInCupsReihenfolgeMitStandardUndProblem) {
    // The same counter and pid prefix make this name sort after the fixture's queue, which the
    // order check below relies on.
    auto zweite = std::make_unique<Warteschlange>("-z");
    ASSERT_TRUE(zweite->eingerichtet);
    // lpadmin -d makes the fixture's queue the server default. cupsreject gives the second queue a
    // problem to report.
    ASSERT_EQ(ausfuehren({"lpadmin", "-d", theke->name}), 0);
    ASSERT_EQ(ausfuehren({"cupsreject", zweite->name}), 0);

    auto liste = druckerListe(spooler);
    ASSERT_TRUE(liste.ok()) << liste.fehler();
    const Json* a = eintragVon(liste.wert(), theke->name);
    const Json* b = eintragVon(liste.wert(), zweite->name);
    ASSERT_TRUE(a != nullptr && b != nullptr) << liste.wert().dump();
    // Both pointers point into the same array, so comparing them compares the entries' positions
    // in the list.
    EXPECT_LT(a, b) << "CUPS lists queues by name";
    EXPECT_EQ(
        *a,
        (Json{
            {"name", theke->name}, {"anschluss", theke->geraet}, {"standard", true}, {"problem", nullptr}}));
    EXPECT_EQ(*b, (Json{{"name", zweite->name},
                        {"anschluss", zweite->geraet},
                        {"standard", false},
                        {"problem", "Drucker ist in Windows auf „Offline verwenden“ gestellt."}}));

    // Deletes the default queue. The remaining entries, other test queues included, must all
    // report standard false.
    theke.reset();  // the default printer goes away: nothing is marked any more
    auto ohneStandard = druckerListe(spooler);
    ASSERT_TRUE(ohneStandard.ok());
    for (const auto& eintrag : ohneStandard.wert())
        EXPECT_FALSE(eintrag.at("standard").get<bool>()) << eintrag;
}

TEST_F(CupsDruck, unerreichbaresCupsGibtDieFehlermeldungDerListe) {
    // Points libcups at a socket path in the queue folder where no cupsd listens. The nullptr call
    // right after restores the default server.
    cupsSetServer((theke->ordner / "kein-cupsd.sock").c_str());  // only for this thread
    auto liste = druckerListe(spooler);
    cupsSetServer(nullptr);
    ASSERT_FALSE(liste.ok());
    EXPECT_TRUE(liste.fehler().starts_with("Druckerliste nicht lesbar: ")) << liste.fehler();
    EXPECT_EQ(liste.fehler(),
              "Druckerliste nicht lesbar: Das Drucksystem CUPS ist auf diesem PC nicht erreichbar (nicht "
              "installiert oder nicht gestartet). Netzwerkdrucker per IP drucken trotzdem.");
}

}  // namespace
}  // namespace kellvio

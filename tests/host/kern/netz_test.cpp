#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "netz_testdrucker.hpp"
#include "netzdruck.hpp"
#include "test_sockel.hpp"

namespace kellvio {
namespace {

using test::Testdrucker;
using namespace std::chrono_literals;

const std::string kLoopback = "127.0.0.1";
const std::vector<std::uint8_t> kBon{0x1B, 0x40, 0x1B, 0x74, 0x13, 'H', 'a', 'l', 'l', 'o', 0x0A};
constexpr const char* kBonBase64 = "G0AbdBNIYWxsbwo=";

// --- status bytes as the printer answers them ------------------------------------------------

struct Antwortfall {
    const char* fall;
    std::optional<std::uint8_t> eot2;
    std::optional<std::uint8_t> eot4;
    std::optional<std::string> problem;  // nullopt: ready, the document goes out
    std::vector<std::uint8_t> abfragen;  // the DLE EOT n the printer sees, in order
};

// Each Antwortfall is one run of the test below, named by its fall text.
class Statusabfrage : public ::testing::TestWithParam<Antwortfall> {};

TEST_P(Statusabfrage, druckenUndPruefenWertenDieAntwortAus) {
    const auto& fall = GetParam();
    Testdrucker drucker(test::Druckerverhalten::antwortet(fall.eot2, fall.eot4));

    // The print and then the check go to the same printer, which makes two connections and so two
    // sessions.
    auto gedruckt = netzDruckenRoh(kLoopback, drucker.port(), kBon);
    auto geprueft = netzPruefen(kLoopback, drucker.port());
    ASSERT_TRUE(drucker.warteAufBeendet(2));
    auto sitzungen = drucker.sitzungen();
    ASSERT_EQ(sitzungen.size(), 2U);

    // Both calls must ask the same queries in the same order; a problem found in the answer to
    // query 2 means query 4 is never sent.
    EXPECT_EQ(sitzungen[0].abfragen, fall.abfragen) << fall.fall;
    EXPECT_EQ(sitzungen[1].abfragen, fall.abfragen) << fall.fall;
    // netzPruefen only asks for status, so its session never records document bytes.
    EXPECT_TRUE(sitzungen[1].dokument.empty()) << "the check never prints";
    if (fall.problem) {
        EXPECT_EQ(gedruckt.ok() ? std::string("ok") : gedruckt.fehler(), *fall.problem) << fall.fall;
        EXPECT_EQ(geprueft.ok() ? std::string("ok") : geprueft.fehler(), *fall.problem) << fall.fall;
        // Printing must stop after the status queries and send no document byte.
        EXPECT_TRUE(sitzungen[0].dokument.empty()) << "nothing is sent to a printer with a problem";
    } else {
        EXPECT_TRUE(gedruckt.ok()) << fall.fall << ": " << gedruckt.fehler();
        EXPECT_TRUE(geprueft.ok()) << fall.fall << ": " << geprueft.fehler();
        // Both the ready case and the ignored-answer cases must deliver kBon byte for byte.
        EXPECT_EQ(sitzungen[0].dokument, kBon) << fall.fall;
    }
}

const std::string kDeckel = "Drucker: Deckel offen.";
const std::string kPapier = "Drucker: Papier ist leer.";
// kBeide is expected when the answer to query 2 shows no problem; kNurOffline when that answer
// already names one and query 4 is skipped.
const std::vector<std::uint8_t> kBeide{2, 4};
const std::vector<std::uint8_t> kNurOffline{2};

INSTANTIATE_TEST_SUITE_P(
    Antworten, Statusabfrage,
    ::testing::Values(
        Antwortfall{"bereit", 0x12, 0x12, std::nullopt, kBeide},
        Antwortfall{"papierEndeRolle", 0x12, 0x7E, kPapier, kBeide},
        Antwortfall{"nurPapierFastLeer", 0x12, 0x1E, std::nullopt, kBeide},
        Antwortfall{"deckelOffen", 0x16, 0x12, kDeckel, kNurOffline},
        Antwortfall{"deckelUndPapierZeigtDeckel", 0x36, 0x7E, kDeckel, kNurOffline},
        Antwortfall{"papierEndeStopp", 0x32, 0x12, kPapier, kNurOffline},
        Antwortfall{"fehler", 0x52, 0x12, "Drucker meldet einen Fehler (z. B. Papierstau, Schneidmesser).",
                    kNurOffline},
        Antwortfall{"muellWirdIgnoriert", 0xFF, 0xFF, std::nullopt, kBeide},
        Antwortfall{"muellDannPapier", 0xFF, 0x7E, kPapier, kBeide},
        Antwortfall{"keineAntwortGiltAlsBereit", std::nullopt, std::nullopt, std::nullopt, kBeide}),
    [](const auto& info) { return std::string(info.param.fall); });

// Expected results for single status bytes: which bits decide validity, and which cause is
// reported first when several bits are set.
TEST(Statusbyte, gueltigkeitsmaskenUndBits) {
    EXPECT_EQ(offlineUrsache(std::nullopt), std::nullopt);
    EXPECT_EQ(offlineUrsache(0x12), std::nullopt);
    EXPECT_EQ(offlineUrsache(0x13), std::nullopt) << "bit 0 must be clear";
    EXPECT_EQ(offlineUrsache(0x92), std::nullopt) << "bit 7 must be clear";
    EXPECT_EQ(offlineUrsache(0x02), std::nullopt) << "bit 4 must be set";
    EXPECT_EQ(offlineUrsache(0x1E), kDeckel) << "bits 3 and 2 are not part of the mask";
    // 0x72 carries both the paper-end and the error bits; the paper text is expected.
    EXPECT_EQ(offlineUrsache(0x72), kPapier) << "paper end before error";
    EXPECT_TRUE(papierEnde(0x72));
    EXPECT_TRUE(papierEnde(0x7E));
    EXPECT_FALSE(papierEnde(0x52)) << "both paper-end bits are needed";
    EXPECT_FALSE(papierEnde(0x1E));
    EXPECT_FALSE(papierEnde(std::nullopt));
}

// An answer with surplus bytes must not leave them queued so that they answer the next query.
TEST(Statusabfrage, einByteZuvielBeantwortetNichtDieNaechsteFrage) {
    struct Fall {
        std::vector<std::uint8_t> eot2, eot4;
        bool bereit;
    };
    // Case one: a leftover 0x72 would look like paper end if read as the answer to query 4, yet
    // the printer is ready. Case two: leftover 0x12 bytes would hide the 0x7E paper end.
    for (const auto& fall : {Fall{{0x12, 0x72}, {0x12}, true}, Fall{{0x12, 0x12, 0x12}, {0x7E}, false}}) {
        test::Druckerverhalten verhalten;
        // Query 4 gets eot4; any other n gets eot2.
        verhalten.antwortBytes = [fall](std::uint8_t n) { return n == 4 ? fall.eot4 : fall.eot2; };
        Testdrucker drucker(verhalten);
        auto gedruckt = netzDruckenRoh(kLoopback, drucker.port(), kBon);
        EXPECT_EQ(gedruckt.ok(), fall.bereit) << (gedruckt.ok() ? "" : gedruckt.fehler());
        if (!fall.bereit) {
            EXPECT_EQ(gedruckt.fehler(), kPapier);
        }
    }
}

// Fuzzer of the printer's status answers: random bytes, several at once, or none, seeded
// (KELLVIO_SEED replays). Each query is judged by the first byte answered to it alone: a byte
// left over from an earlier answer must not answer the next question, and whatever the printer
// says, the outcome is ready (the document arrives whole) or one of the known texts, in bounded time,
// and then nothing of the document was sent.
TEST(Statusfuzz, jedeAntwortFuehrtZuBereitOderEinemBekanntenText) {
    const char* saatText = std::getenv("KELLVIO_SEED");
    // A seed that is missing falls back to 9100; one that cannot be parsed becomes 0 through
    // strtoul.
    const unsigned saat =
        saatText != nullptr ? static_cast<unsigned>(std::strtoul(saatText, nullptr, 10)) : 9100U;
    std::mt19937 zufall(saat);
    auto ganz = [&](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall); };
    const std::set<std::string> bekannt{kDeckel, kPapier,
                                        "Drucker meldet einen Fehler (z. B. Papierstau, Schneidmesser)."};
    const auto ende = std::chrono::steady_clock::now() + 60s;
    // At most 40 rounds and at most 60 seconds, because each empty answer costs a full receive
    // time-out.
    for (int runde = 0; runde < 40 && std::chrono::steady_clock::now() < ende; ++runde) {
        // The answer to each query: nothing (rarely: each costs the receive time-out), or 1 to 8 bytes.
        std::map<std::uint8_t, std::vector<std::uint8_t>> antworten;
        for (std::uint8_t n : {2, 4}) {
            // A one in ten chance of an empty answer; otherwise between 1 and 8 bytes.
            std::vector<std::uint8_t> bytes(ganz(0, 9) == 0 ? 0U : static_cast<std::size_t>(ganz(1, 8)));
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(ganz(0, 3) == 0 ? ganz(0, 255) : ganz(0, 7) * 0x10 + 0x02);
            antworten[n] = bytes;
        }
        test::Druckerverhalten verhalten;
        verhalten.antwortBytes = [antworten](std::uint8_t n) { return antworten.at(n == 4 ? 4 : 2); };
        Testdrucker drucker(verhalten);

        // The reference judges each query only by the first byte of its own answer, and nothing if
        // the answer is empty.
        auto erstes = [&](std::uint8_t n) {
            const auto& b = antworten.at(n);
            return b.empty() ? std::nullopt : std::optional<std::uint8_t>(b.front());
        };
        std::optional<std::string> erwartet = offlineUrsache(erstes(2));
        // Paper end from query 4 matters only when query 2 named no cause, matching the order the
        // status cases expect.
        if (!erwartet && papierEnde(erstes(4))) erwartet = kPapier;

        const auto anfang = std::chrono::steady_clock::now();
        auto gedruckt = netzDruckenRoh(kLoopback, drucker.port(), kBon);
        const auto dauer = std::chrono::steady_clock::now() - anfang;
        ASSERT_TRUE(drucker.warteAufBeendet(1));
        const std::string fall = "seed " + std::to_string(saat) + ", round " + std::to_string(runde);
        // Two unanswered queries can each take the full receive time-out; the 2 s covers
        // connecting and sending.
        EXPECT_LT(dauer, 2 * kEmpfangsfrist + 2s) << fall;
        if (gedruckt.ok()) {
            EXPECT_EQ(drucker.sitzungen()[0].dokument, kBon) << fall;
        } else {
            EXPECT_TRUE(bekannt.contains(gedruckt.fehler())) << fall << ": " << gedruckt.fehler();
            // A printer that reported a problem gets no byte of the document.
            EXPECT_TRUE(drucker.sitzungen()[0].dokument.empty()) << fall;
        }
        // The outcome must match the reference exactly: ready exactly when no problem is expected,
        // and otherwise the expected text.
        EXPECT_EQ(gedruckt.ok() ? std::optional<std::string>() : std::optional(gedruckt.fehler()), erwartet)
            << fall;
    }
}

// --- the document and the connection ----------------------------------------------------------

TEST(Netzdruck, jederBytewertKommtUnveraendertAn) {
    Testdrucker drucker;
    std::vector<std::uint8_t> dokument{0x1B, 0x40};
    for (int runde = 0; runde < 4; ++runde) {
        // Four rounds of all 256 byte values, XORed with 0x00, 0x55, 0xAA and 0xFF, so each value
        // appears in several positions.
        for (int wert = 0; wert < 256; ++wert)
            dokument.push_back(static_cast<std::uint8_t>(wert ^ runde * 0x55));
    }
    dokument.resize(dokument.size() + std::size_t{3} * 1024 * 1024, 0x10);  // megabytes, as a large logo
    auto status = netzDruckenRoh(kLoopback, drucker.port(), dokument);
    ASSERT_TRUE(status.ok()) << status.fehler();
    ASSERT_TRUE(drucker.warteAufBeendet(1));
    EXPECT_EQ(drucker.sitzungen()[0].dokument, dokument);
}

TEST(Netzdruck, einNameGehtUeberDenNamensdienstEineZahlenadresseDirekt) {
    Testdrucker drucker;
    for (const char* host : {"localhost", "127.0.0.1"}) {
        auto status = netzDruckenRoh(host, drucker.port(), kBon);
        EXPECT_TRUE(status.ok()) << host << ": " << status.fehler();
    }
    ASSERT_TRUE(drucker.warteAufBeendet(2));
    for (const auto& sitzung : drucker.sitzungen()) EXPECT_EQ(sitzung.dokument, kBon);
}

TEST(Netzdruck, base64WirdVorDemVerbindenGeprueft) {
    Testdrucker drucker;
    EXPECT_TRUE(netzDrucken(kLoopback, drucker.port(), kBonBase64).ok());
    EXPECT_EQ(netzDrucken(kLoopback, drucker.port(), "%%%%").fehler(), "Ungültige Druckdaten.");
    // The valid text without its final padding character must also be rejected.
    EXPECT_EQ(netzDrucken(kLoopback, drucker.port(), "G0AbdBNIYWxsbwo").fehler(), "Ungültige Druckdaten.");
    ASSERT_TRUE(drucker.warteAufBeendet(1));
    auto sitzungen = drucker.sitzungen();
    // Only the valid call connected, so the two rejected calls opened no connection.
    ASSERT_EQ(sitzungen.size(), 1U) << "invalid data must not even connect";
    EXPECT_EQ(sitzungen[0].dokument, kBon);
}

TEST(Netzdruck, geschlossenerPortIstNichtErreichbar) {
    const test::Lauscher zu(-1);  // bound, never listening: nobody takes the connection
    const std::uint16_t port = zu.port();
    const std::string erwartet =
        "Drucker 127.0.0.1:" + std::to_string(port) + " nicht erreichbar – eingeschaltet und im Netzwerk?";
    // Printing and checking must report the same text, naming the host and port.
    EXPECT_EQ(netzDruckenRoh(kLoopback, port, kBon).fehler(), erwartet);
    EXPECT_EQ(netzPruefen(kLoopback, port).fehler(), erwartet);
}

TEST(Netzdruck, leererOderKaputterHostnameWirdNichtGefunden) {
    EXPECT_EQ(netzPruefen("", 9100).fehler(), "Drucker-Adresse „“ nicht gefunden.");
    // 14 bytes keep the NUL and the text after it. The error must quote the whole string, so the
    // name is not cut short at the NUL and silently treated as 127.0.0.1.
    const std::string mitNull("127.0.0.1\0evil", 14);
    EXPECT_EQ(netzPruefen(mitNull, 9100).fehler(), "Drucker-Adresse „" + mitNull + "“ nicht gefunden.");
}

TEST(Netzdruck, verbindungOhneAntwortGibtNachDerVerbindungsfristAuf) {
    // A listener with a full accept queue drops further SYNs: the connect neither succeeds nor fails.
    const test::Lauscher lauscher(0);
    std::vector<Sockel> fuellung;
    // Three background connects fill the small accept queue before the connect under test.
    for (int i = 0; i < 3; ++i) fuellung.push_back(test::verbindenImHintergrund(lauscher.port()));
    const std::uint16_t port = lauscher.port();
    const auto beginn = std::chrono::steady_clock::now();
    auto status = netzPruefen(kLoopback, port);
    const auto dauer = std::chrono::steady_clock::now() - beginn;
    EXPECT_EQ(status.fehler(), "Drucker 127.0.0.1:" + std::to_string(port) +
                                   " nicht erreichbar – eingeschaltet und im Netzwerk?");
    // The failure must come from the connect time limit and not from an earlier refusal.
    EXPECT_GE(dauer, kVerbindungsfrist) << "gave up before the connect limit";
}

TEST(Netzdruck, abgebrocheneVerbindungMittenImSendenWirdGemeldet) {
    Testdrucker drucker(test::Druckerverhalten::brichtAbNach(std::size_t{64} * 1024));
    std::vector<std::uint8_t> gross(std::size_t{32} * 1024 * 1024, 'x');
    auto status = netzDruckenRoh(kLoopback, drucker.port(), gross);
    EXPECT_EQ(status.ok() ? std::string("ok") : status.fehler(),
              "Senden an 127.0.0.1:" + std::to_string(drucker.port()) + " abgebrochen – Drucker prüfen.");
}

TEST(Netzdruck, druckerDerNieLiestLaeuftInDieSendefrist) {
    Testdrucker drucker(test::Druckerverhalten::liestNie());
    // 8 MiB is enough to fill the socket buffers of a peer that never reads.
    std::vector<std::uint8_t> gross(std::size_t{8} * 1024 * 1024, 'x');
    const auto beginn = std::chrono::steady_clock::now();
    auto status = netzDruckenRoh(kLoopback, drucker.port(), gross);
    const auto dauer = std::chrono::steady_clock::now() - beginn;
    EXPECT_EQ(status.ok() ? std::string("ok") : status.fehler(),
              "Senden an 127.0.0.1:" + std::to_string(drucker.port()) + " abgebrochen – Drucker prüfen.");
    // Two unanswered queries, then at least one send that made no progress for the whole limit;
    // sends that still trickle forward may each wait the limit again.
    EXPECT_GE(dauer, 2 * kEmpfangsfrist + kSendefrist);
}

// A mute model still gets its receipts; a printer that answered before and now says nothing has
// hung, and a receipt sent into its buffer would be lost while the station counted it printed.
TEST(Netzdruck, einVerstummterDruckerBekommtNichtsEinStummesModellSchon) {
    // Remembers, per host:port key, whether a printer has answered a status query before.
    Statusgedaechtnis gedaechtnis;
    auto adresse = [](Testdrucker& d) { return "127.0.0.1:" + std::to_string(d.port()); };

    Testdrucker antwortend;
    ASSERT_TRUE(netzDruckenRoh(kLoopback, antwortend.port(), kBon, &gedaechtnis).ok());
    EXPECT_TRUE(gedaechtnis.hatGeantwortet(adresse(antwortend)));

    Testdrucker stumm(test::Druckerverhalten::antwortet(std::nullopt, std::nullopt));
    ASSERT_TRUE(netzDruckenRoh(kLoopback, stumm.port(), kBon, &gedaechtnis).ok());
    ASSERT_TRUE(stumm.warteAufBeendet(1));
    EXPECT_EQ(stumm.sitzungen()[0].dokument, kBon);
    // No answer to either query leaves the printer unrecorded, and the receipt is still delivered.
    EXPECT_FALSE(gedaechtnis.hatGeantwortet(adresse(stumm)));

    Testdrucker haengt(test::Druckerverhalten::liestNie());
    gedaechtnis.geantwortet(adresse(haengt));  // it answered before it hung
    const std::string reagiertNicht = "Drucker reagiert nicht – eingeschaltet und Kabel eingesteckt?";
    EXPECT_EQ(netzDruckenRoh(kLoopback, haengt.port(), kBon, &gedaechtnis).fehler(), reagiertNicht);
    // netzPruefen uses the same memory and reports the same text.
    EXPECT_EQ(netzPruefen(kLoopback, haengt.port(), &gedaechtnis).fehler(), reagiertNicht);
}

// Counts the entries of /proc/self/fd. It returns 0 when the directory cannot be opened, which the
// test below treats as a reason to skip. The iterator's own descriptor is counted the same way in
// every call.
std::size_t offeneDateien() {
    std::error_code fehler;
    auto eintraege = std::filesystem::directory_iterator("/proc/self/fd", fehler);
    return fehler ? 0
                  : static_cast<std::size_t>(std::distance(eintraege, std::filesystem::directory_iterator()));
}

TEST(Netzdruck, keinSockelBleibtNachErfolgOderFehlerOffen) {
    if (offeneDateien() == 0) GTEST_SKIP() << "/proc/self/fd fehlt";
    Testdrucker bereit;
    Testdrucker deckel(test::Druckerverhalten::antwortet(0x16, 0x12));
    Testdrucker abbruch(test::Druckerverhalten::brichtAbNach(1024));
    const test::Lauscher zu(-1);
    const std::uint16_t geschlossen = zu.port();
    const std::vector<std::uint8_t> gross(std::size_t{8} * 1024 * 1024, 'x');
    const std::size_t vorher = offeneDateien();

    EXPECT_TRUE(netzDruckenRoh(kLoopback, bereit.port(), kBon).ok());
    EXPECT_FALSE(netzDruckenRoh(kLoopback, deckel.port(), kBon).ok());
    EXPECT_FALSE(netzPruefen(kLoopback, deckel.port()).ok());
    EXPECT_FALSE(netzDruckenRoh(kLoopback, abbruch.port(), gross).ok());
    EXPECT_FALSE(netzPruefen(kLoopback, geschlossen).ok());
    // Invalid Base64 must fail without opening any socket.
    EXPECT_FALSE(netzDrucken(kLoopback, bereit.port(), "%%%%").ok());

    // The printers' own ends of the connections count too: let them close first.
    ASSERT_TRUE(bereit.warteAufBeendet(1) && deckel.warteAufBeendet(2) && abbruch.warteAufBeendet(1));
    // Each success or failure path must leave exactly as many descriptors open as before.
    EXPECT_EQ(offeneDateien(), vorher);
}

}  // namespace
}  // namespace kellvio

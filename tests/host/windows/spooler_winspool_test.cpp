// The winspool adapter: its reading of Windows' status bits, and under Wine a RAW job through
// Wine's spooler into the private cupsd of the test environment. Wine reports every printer as
// ready and forgets a job once it has handed it to CUPS, so the status table and the job watch
// are proven here only as far as the adapter's own mapping goes.
// clang-format off
#include <windows.h>
#include <winspool.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../kern/base64_kodieren.hpp"
#include "spooler_winspool.hpp"

namespace kellvio::windows {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string statustext(std::uint32_t status, std::uint32_t attribute = 0) {
    return druckerstatustext(druckerzustandAus(status, attribute)).value_or("bereit");
}

TEST(WinspoolStatus, dieErsteZutreffendeZeileGibtDenText) {
    constexpr std::uint32_t offlineVerwenden = PRINTER_ATTRIBUTE_WORK_OFFLINE;
    const std::string offline = "Drucker ist offline – eingeschaltet und Kabel eingesteckt?";
    const std::string fehler = "Drucker meldet einen Fehler.";
    struct Fall {
        std::uint32_t status;
        std::uint32_t attribute;
        std::string text;
    };
    for (const Fall& fall : std::initializer_list<Fall>{
             {PRINTER_STATUS_PAPER_OUT, offlineVerwenden,
              "Drucker ist in Windows auf „Offline verwenden“ gestellt."},
             {PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_PAUSED, 0,
              "Drucker: Papier ist leer."},
             {PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_PAPER_JAM, 0, "Drucker: Deckel offen."},
             {PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_OFFLINE, 0, "Drucker: Papierstau."},
             {PRINTER_STATUS_OFFLINE | PRINTER_STATUS_PAUSED, 0, offline},
             {PRINTER_STATUS_NOT_AVAILABLE, 0, offline},
             {0x02000000 /* PRINTER_STATUS_SERVER_OFFLINE */, 0, offline},
             {PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR, 0,
              "Druckerwarteschlange ist angehalten (Windows: Drucker → „Fortsetzen“)."},
             {PRINTER_STATUS_ERROR, 0, fehler},
             {PRINTER_STATUS_PAPER_PROBLEM, 0, fehler},
             {PRINTER_STATUS_OUTPUT_BIN_FULL, 0, fehler},
             {PRINTER_STATUS_USER_INTERVENTION, 0, fehler},
             {PRINTER_STATUS_BUSY | PRINTER_STATUS_PRINTING | PRINTER_STATUS_WARMING_UP, 0, "bereit"},
             {0, PRINTER_ATTRIBUTE_SHARED, "bereit"}}) {
        EXPECT_EQ(statustext(fall.status, fall.attribute), fall.text) << std::hex << fall.status;
    }
}

TEST(WinspoolStatus, auftragsbitsFertigVorGescheitertSonstLaufend) {
    EXPECT_EQ(auftragslageAus(JOB_STATUS_PRINTED), Auftragslage::Fertig);
    EXPECT_EQ(auftragslageAus(JOB_STATUS_COMPLETE | JOB_STATUS_ERROR), Auftragslage::Fertig);
    for (std::uint32_t bit :
         std::initializer_list<std::uint32_t>{JOB_STATUS_ERROR, JOB_STATUS_OFFLINE, JOB_STATUS_PAPEROUT,
                                              JOB_STATUS_BLOCKED_DEVQ, JOB_STATUS_USER_INTERVENTION}) {
        EXPECT_EQ(auftragslageAus(bit | JOB_STATUS_PRINTING), Auftragslage::Gescheitert) << std::hex << bit;
    }
    for (std::uint32_t bit : std::initializer_list<std::uint32_t>{0, JOB_STATUS_SPOOLING, JOB_STATUS_PRINTING,
                                                                  JOB_STATUS_PAUSED}) {
        EXPECT_EQ(auftragslageAus(bit), Auftragslage::Laeuft) << std::hex << bit;
    }
}

TEST(WinspoolDrucken, einUnbekannterDruckerMitDemGetipptenNamen) {
    WinspoolSpooler spooler;
    Echtzeit takt;
    const std::string name = "Gibt-es-nicht-" + std::to_string(GetCurrentProcessId());
    const std::string erwartet =
        "Windows-Drucker „" + name + "“ nicht gefunden – in Windows noch installiert?";
    EXPECT_EQ(spoolerDrucken(spooler, takt, name, "G0A=").fehler(), erwartet);
    EXPECT_EQ(spoolerPruefen(spooler, name).fehler(), erwartet);
}

// The queue comes from the test environment's cupsd (tests/host/windows/winspool_cups.sh makes
// it before this process starts: Wine reads the CUPS printers only at process start, and only
// while no other program of its session runs).
class WinspoolUeberCups : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("KELLVIO_WINSPOOL_DRUCKER");
        const char* ordner = std::getenv("KELLVIO_WINSPOOL_ORDNER");
        if (name == nullptr || ordner == nullptr) GTEST_SKIP() << "nur unter Wine mit privatem cupsd";
        drucker = name;
        backend = ordner;
        bisherGedruckt = gedruckteAuftraege().size();
    }

    // The ids of the jobs the test backend has printed, in order.
    [[nodiscard]] std::vector<std::string> gedruckteAuftraege() const {
        std::vector<std::string> ids;
        std::ifstream ablauf(backend / "ablauf");
        std::string zeile;
        while (std::getline(ablauf, zeile)) {
            if (auto leer = zeile.find(" gedruckt"); leer != std::string::npos)
                ids.push_back(zeile.substr(0, leer));
        }
        return ids;
    }

    // The bytes of the first job this test printed once the backend has them, or nothing after 20 s.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> gedruckt() const {
        const auto ende = std::chrono::steady_clock::now() + 20s;
        for (auto ids = gedruckteAuftraege(); std::chrono::steady_clock::now() < ende;
             ids = gedruckteAuftraege()) {
            if (ids.size() > bisherGedruckt) {
                std::ifstream datei(backend / ("auftrag-" + ids[bisherGedruckt] + ".bin"), std::ios::binary);
                return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(datei), {});
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    std::string drucker;
    fs::path backend;
    std::size_t bisherGedruckt = 0;  // jobs of the tests before this one on the same queue
    WinspoolSpooler spooler;
    Echtzeit takt;
};

TEST_F(WinspoolUeberCups, jederBytewertKommtAlsRawAuftragBeimBackendAn) {
    std::vector<std::uint8_t> bytes{0x1B, 0x40, 0x1B, 0x74, 0x13};
    for (int wert = 0; wert < 256; ++wert) bytes.push_back(static_cast<std::uint8_t>(wert));
    for (int wert = 255; wert >= 0; --wert) bytes.push_back(static_cast<std::uint8_t>(wert));

    auto status = spoolerDrucken(spooler, takt, drucker, test::base64Kodieren(bytes));
    ASSERT_TRUE(status.ok()) << status.fehler();
    EXPECT_EQ(gedruckt(), bytes);
    EXPECT_TRUE(spoolerPruefen(spooler, drucker).ok());
}

// Wine keeps a job in the handle that made it until the document is ended, then hands it to CUPS
// and forgets it; Windows keeps it in the queue until it is printed.
TEST_F(WinspoolUeberCups, einAuftragLaeuftBisZurUebergabeUndIstDanachAusWinesWarteschlange) {
    auto zugang = spooler.oeffnen(drucker);
    ASSERT_TRUE(zugang);
    auto auftrag = zugang->auftragAnlegen(std::string(kAuftragsname));
    ASSERT_TRUE(auftrag);
    EXPECT_EQ(zugang->auftragLesen(*auftrag).lage, Auftragslage::Laeuft);

    const std::vector<std::uint8_t> bon{0x1B, 0x40, 'k', 'v', '\n'};
    ASSERT_TRUE(zugang->datenUebergeben(*auftrag, bon));
    EXPECT_EQ(zugang->auftragLesen(*auftrag).lage, Auftragslage::Verschwunden);
    EXPECT_EQ(gedruckt(), bon);
}

TEST_F(WinspoolUeberCups, dieListeZeigtDenDruckerMitAnschlussUndStandard) {
    auto liste = druckerListe(spooler);
    ASSERT_TRUE(liste.ok()) << liste.fehler();
    wchar_t standard[256] = {};
    DWORD laenge = 256;
    const bool hatStandard = GetDefaultPrinterW(standard, &laenge) != FALSE;
    bool gefunden = false;
    for (const auto& eintrag : liste.wert()) {
        if (eintrag["name"] != drucker) continue;
        gefunden = true;
        EXPECT_EQ(eintrag["anschluss"], "CUPS:" + drucker) << "Wine's port for a CUPS queue";
        EXPECT_EQ(eintrag["problem"], Json(nullptr));
        EXPECT_EQ(eintrag["standard"],
                  hatStandard && std::wstring(standard) == std::wstring(drucker.begin(), drucker.end()));
    }
    EXPECT_TRUE(gefunden) << liste.wert().dump();
}

}  // namespace
}  // namespace kellvio::windows

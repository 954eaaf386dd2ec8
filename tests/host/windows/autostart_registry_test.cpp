// Start with Windows against the registry of the user running the tests (under Wine: the
// throwaway prefix's), with a value name of this process only and the marker in a temp folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "autostart_registry.hpp"

namespace kellvio::windows {
namespace {

namespace fs = std::filesystem;

// The process id keeps parallel runs apart from each other and from the station's real entry, for
// example pid 4242 gives L"kellvio-test-4242".
std::wstring eigenerWertname() { return L"kellvio-test-" + std::to_wstring(GetCurrentProcessId()); }

struct Registrywert {
    DWORD typ = REG_NONE;
    std::vector<BYTE> daten;
};

// Uses two calls: the first, with no buffer, gets the type and size and yields nullopt when the
// key or value is absent; the second fills the resized buffer.
std::optional<Registrywert> wertLesen(const wchar_t* schluessel, const std::wstring& name) {
    Registrywert wert;
    DWORD groesse = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, schluessel, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &wert.typ,
                     nullptr, &groesse) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // RRF_NOEXPAND keeps environment references unexpanded, so the bytes match what is stored.
    wert.daten.resize(groesse);
    RegGetValueW(HKEY_CURRENT_USER, schluessel, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &wert.typ,
                 wert.daten.data(), &groesse);
    return wert;
}

std::wstring alsText(const Registrywert& wert) {
    // Treats the bytes as UTF-16 units and drops the last unit, the terminating zero, so 10 bytes
    // give a 4-character string.
    return {reinterpret_cast<const wchar_t*>(wert.daten.data()), wert.daten.size() / sizeof(wchar_t) - 1};
}

void wertSchreiben(const wchar_t* schluessel, const std::wstring& name, DWORD typ,
                   const std::vector<BYTE>& daten) {
    // Writes under HKEY_CURRENT_USER with a caller-chosen type, so a test can plant a value the
    // way Windows' own tools would.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, schluessel, name.c_str(), typ, daten.data(),
                              static_cast<DWORD>(daten.size())),
              ERROR_SUCCESS);
}

// Only checks existence: the key is opened for reading and closed right away.
bool schluesselDa(const wchar_t* pfad) {
    HKEY schluessel = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, pfad, 0, KEY_READ, &schluessel) != ERROR_SUCCESS) return false;
    RegCloseKey(schluessel);
    return true;
}

// A missing file reads as an empty string, because the unopened stream yields no characters.
std::string inhalt(const fs::path& pfad) {
    std::ifstream datei(pfad);
    std::stringstream text;
    text << datei.rdbuf();
    return text.str();
}

// Task Manager's "disabled": 03 and the FILETIME of the moment, which is never zero.
const std::vector<BYTE> kDeaktiviert{3, 0, 0, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0x01};
// The enabled form is 02 followed by eleven zero bytes, the same 12-byte length as the disabled
// form; the adapter is expected to write exactly this.
const std::vector<BYTE> kFreigegeben{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class AutostartInDerRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        // The per-process temp folder keeps the marker away from the user's real Roaming folder;
        // nothing is created on disk here.
        ordner = fs::path(temp) / ("kellvio-autostart-" + std::to_string(GetCurrentProcessId()));
        marker = ordner / "Roaming" / "de.kellvio.station" / autostartMarkerName;
        // Remembered so TearDown deletes the approval key only when it was absent before the test,
        // leaving an existing one alone.
        freigabeSchluesselWarDa = schluesselDa(kFreigabeSchluessel);
    }
    void TearDown() override {
        // Cleanup runs whatever the outcome, and its results are ignored because the values may
        // already be gone.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunSchluessel, wertname.c_str());
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kFreigabeSchluessel, wertname.c_str());
        if (!freigabeSchluesselWarDa) RegDeleteKeyW(HKEY_CURRENT_USER, kFreigabeSchluessel);
        // The error_code overload keeps a missing folder from throwing during cleanup.
        std::error_code egal;
        fs::remove_all(ordner, egal);
    }

    // On failure the test is marked failed with the adapter's error text, and a null Json is
    // returned so the caller's comparison fails too.
    Json setzen(bool an) {
        auto antwort = autostartSetzen(autostart, marker, an);
        EXPECT_TRUE(antwort.ok()) << antwort.fehler();
        return antwort.ok() ? antwort.wert() : Json();
    }
    std::optional<Registrywert> run() { return wertLesen(kRunSchluessel, wertname); }
    std::optional<Registrywert> freigabe() { return wertLesen(kFreigabeSchluessel, wertname); }

    std::wstring wertname = eigenerWertname();
    fs::path programm = L"C:\\Program Files\\kellvio Station\\kellvio.exe";
    // Members are initialised in declaration order, so wertname and programm must stay declared
    // before autostart, which is built from them.
    RegistryAutostart autostart{wertname, programm};
    fs::path ordner;
    fs::path marker;
    bool freigabeSchluesselWarDa = false;
};

TEST_F(AutostartInDerRegistry, ausschaltenLegtDenMarkerSamtOrdnerAnUndBleibtNachEinemNeustartAus) {
    // Without a marker, the start check writes the Run entry, which is why autostart reads as
    // active on the next line.
    ASSERT_EQ(autostartBeimStart(autostart, marker), std::nullopt);
    ASSERT_TRUE(autostartAktiv(autostart));

    EXPECT_EQ(setzen(false), Json(false));
    // Switching off writes "1" into the marker file.
    EXPECT_EQ(inhalt(marker), "1");
    EXPECT_FALSE(run()) << "the Run value is gone";
    // With the marker present, the start check does not bring the entry back.
    EXPECT_EQ(autostartBeimStart(autostart, marker), std::nullopt);
    EXPECT_FALSE(run()) << "a restart keeps the user's off";
    EXPECT_FALSE(autostartAktiv(autostart));
}

TEST_F(AutostartInDerRegistry, einschaltenEntferntDenMarkerUndSchreibtDenQuotiertenPfadMitAutostart) {
    // Switching off first makes the marker exist, so switching on must delete it.
    setzen(false);
    EXPECT_EQ(setzen(true), Json(true));
    EXPECT_FALSE(fs::exists(marker));
    auto wert = run();
    ASSERT_TRUE(wert);
    EXPECT_EQ(wert->typ, static_cast<DWORD>(REG_SZ));
    // The path is quoted because it contains spaces, and the --autostart flag follows it.
    EXPECT_EQ(alsText(*wert), L"\"C:\\Program Files\\kellvio Station\\kellvio.exe\" --autostart");
}

TEST_F(AutostartInDerRegistry, einImTaskManagerDeaktivierterEintragIstAusBisErWiederEingeschaltetWird) {
    setzen(true);
    // The Run value still exists here, yet the disabled approval makes autostart read as off.
    wertSchreiben(kFreigabeSchluessel, wertname, REG_BINARY, kDeaktiviert);
    EXPECT_FALSE(autostartAktiv(autostart));

    // Switching on again resets the approval value to the enabled form.
    EXPECT_EQ(setzen(true), Json(true));
    auto wert = freigabe();
    ASSERT_TRUE(wert);
    EXPECT_EQ(wert->typ, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(wert->daten, kFreigegeben);

    // Switching off leaves Windows' own switch alone.
    EXPECT_EQ(setzen(false), Json(false));
    EXPECT_TRUE(freigabe());
}

TEST_F(AutostartInDerRegistry, ohneFreigabeschluesselWirdKeinerAngelegt) {
    // When the key already existed, it cannot be told whether the adapter would have created it,
    // so the test skips.
    if (freigabeSchluesselWarDa) GTEST_SKIP() << "Windows führt hier schon Freigaben";
    EXPECT_EQ(setzen(true), Json(true));
    EXPECT_FALSE(schluesselDa(kFreigabeSchluessel));
}

TEST_F(AutostartInDerRegistry, einVonAussenEntfernterEintragKommtBeimNaechstenStartWieder) {
    setzen(true);
    // The entry is removed from outside; with no marker present, the next start restores it.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunSchluessel, wertname.c_str());
    EXPECT_FALSE(autostartAktiv(autostart));
    EXPECT_EQ(autostartBeimStart(autostart, marker), std::nullopt);
    EXPECT_TRUE(autostartAktiv(autostart));
}

TEST_F(AutostartInDerRegistry, ohneProgrammpfadWirdNichtsGeschriebenUndAusschaltenOhneEintragGelingt) {
    // An unknown program path makes switching on fail with a message and write nothing, while
    // switching off still succeeds with no entry to remove.
    RegistryAutostart ohnePfad(wertname, std::nullopt);
    auto an = ohnePfad.einschalten();
    ASSERT_FALSE(an.ok());
    EXPECT_EQ(an.fehler(), "Der Pfad des Programms ist unbekannt");
    EXPECT_FALSE(run());
    EXPECT_TRUE(ohnePfad.ausschalten().ok());
}

// Checks the real locations: the marker under %APPDATA%\de.kellvio.station\autostart-aus, and a
// program path that is this test executable, absolute, ending in .exe and existing.
TEST(AutostartOrte, markerLiegtImRoamingOrdnerUndDerProgrammpfadIstDieserTest) {
    auto marker = autostartMarkerPfad();
    ASSERT_TRUE(marker);
    const wchar_t* roaming = _wgetenv(L"APPDATA");
    ASSERT_NE(roaming, nullptr);
    EXPECT_EQ(*marker, fs::path(roaming) / L"de.kellvio.station" / L"autostart-aus");

    auto programm = eigenerProgrammpfad();
    ASSERT_TRUE(programm);
    EXPECT_TRUE(programm->is_absolute());
    EXPECT_EQ(programm->extension(), L".exe");
    EXPECT_TRUE(fs::exists(*programm));
}

}  // namespace
}  // namespace kellvio::windows

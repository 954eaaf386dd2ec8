/*
 * Reads and writes the current user's autostart entry in the registry, and finds the paths that
 * entry needs. Every check goes through oeffnen and wertLesen, which turn a missing key or value
 * into an empty result rather than an error. aktiv counts the entry as on only when the Run value
 * exists and freigegeben finds it approved. einschalten writes the Run value first and the
 * approval second. Windows resources are held by unique_ptr deleters, so each early return frees
 * them.
 */
#include "autostart_registry.hpp"

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "breit.hpp"
#include "version.hpp"

namespace kellvio::windows {

namespace {

struct SchluesselSchliessen {
    void operator()(HKEY schluessel) const { RegCloseKey(schluessel); }
};
using Schluessel = std::unique_ptr<std::remove_pointer_t<HKEY>, SchluesselSchliessen>;

struct AufgabenspeicherFreigabe {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

// Approved: 02, then eleven zero bytes. Task Manager's own "enabled" is 02 or 06 with a zero
// time; the last eight bytes are the time the entry was disabled.
constexpr std::array<BYTE, 12> kFreigegeben{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A key that does not exist is no error for reading: the caller gets an empty key.
Ergebnis<Schluessel> oeffnen(const wchar_t* pfad, REGSAM rechte) {
    HKEY roh = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, pfad, 0, rechte, &roh);
    // A null Schluessel, which callers test with !wert() to mean the key is absent.
    if (status == ERROR_FILE_NOT_FOUND) return Schluessel();
    if (status != ERROR_SUCCESS) return Fehler{systemfehler(static_cast<std::uint32_t>(status))};
    return Schluessel(roh);
}

struct Wert {
    DWORD typ = REG_NONE;
    std::vector<BYTE> daten;
};

// No value inside when the value does not exist.
Ergebnis<std::optional<Wert>> wertLesen(HKEY schluessel, const std::wstring& name) {
    Wert wert;
    DWORD groesse = 0;
    // With no buffer this first call only reports the needed size in groesse.
    LSTATUS status = RegQueryValueExW(schluessel, name.c_str(), nullptr, &wert.typ, nullptr, &groesse);
    // A value changed between the two calls just takes another round.
    for (int runde = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++runde) {
        wert.daten.resize(groesse);
        status = RegQueryValueExW(schluessel, name.c_str(), nullptr, &wert.typ, wert.daten.data(), &groesse);
        if (status == ERROR_SUCCESS) {
            wert.daten.resize(groesse);
            return std::optional<Wert>(std::move(wert));
        }
        // Allows up to four sized reads (runde 0 to 3); if the value keeps growing, the last
        // ERROR_MORE_DATA is returned as an error.
        if (status != ERROR_MORE_DATA || runde == 3) break;
    }
    // Also reached straight from the size query when the value does not exist, since the loop then
    // never runs.
    if (status == ERROR_FILE_NOT_FOUND) return std::optional<Wert>();
    return Fehler{systemfehler(static_cast<std::uint32_t>(status))};
}

}  // namespace

std::wstring autostartBefehlszeile(const std::filesystem::path& programm) {
    // An autostart argument that is not valid UTF-8 leaves only the quoted path and the blank.
    return L"\"" + programm.wstring() + L"\" " + (breit(autostartArgument).value_or(L""));
}

Ergebnis<bool> RegistryAutostart::freigegeben() {
    auto schluessel = oeffnen(kFreigabeSchluessel, KEY_QUERY_VALUE);
    if (!schluessel) return Fehler{schluessel.fehler()};
    // No approval key, or no value in it, counts as approved.
    if (!schluessel.wert()) return true;
    auto wert = wertLesen(schluessel.wert().get(), wertname_);
    if (!wert) return Fehler{wert.fehler()};
    if (!wert.wert()) return true;
    const auto& daten = wert.wert()->daten;
    // Approval needs REG_BINARY and at least 8 bytes whose last 8 are zero, e.g. the 12 bytes of
    // kFreigegeben pass, while an entry whose last 8 bytes carry a nonzero time fails.
    return wert.wert()->typ == REG_BINARY && daten.size() >= 8 &&
           std::all_of(daten.end() - 8, daten.end(), [](BYTE b) { return b == 0; });
}

Ergebnis<bool> RegistryAutostart::aktiv() {
    auto run = oeffnen(kRunSchluessel, KEY_QUERY_VALUE);
    if (!run) return Fehler{"Autostart-Eintrag nicht lesbar: " + run.fehler()};
    if (!run.wert()) return false;
    auto wert = wertLesen(run.wert().get(), wertname_);
    if (!wert) return Fehler{"Autostart-Eintrag nicht lesbar: " + wert.fehler()};
    if (!wert.wert()) return false;
    // Consulted only after the Run value is known to exist, so an approval without a Run value
    // still reads as off.
    auto frei = freigegeben();
    if (!frei) return Fehler{"Autostart-Freigabe nicht lesbar: " + frei.fehler()};
    return frei.wert();
}

Status RegistryAutostart::einschalten() {
    if (!programm_) return Fehler{"Der Pfad des Programms ist unbekannt"};
    HKEY roh = nullptr;
    // Creates the Run key if it is missing, so a profile without it can still be written.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunSchluessel, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &roh, nullptr);
    if (status != ERROR_SUCCESS) {
        return Fehler{"Autostart-Eintrag konnte nicht geschrieben werden: " +
                      systemfehler(static_cast<std::uint32_t>(status))};
    }
    Schluessel run(roh);
    const std::wstring befehl = autostartBefehlszeile(*programm_);
    status =
        RegSetValueExW(run.get(), wertname_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(befehl.c_str()),
                       static_cast<DWORD>((befehl.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        return Fehler{"Autostart-Eintrag konnte nicht geschrieben werden: " +
                      systemfehler(static_cast<std::uint32_t>(status))};
    }
    // Only where Windows keeps approvals at all; writing ours undoes a "disabled" from Task Manager.
    auto freigabe = oeffnen(kFreigabeSchluessel, KEY_SET_VALUE);
    // The open succeeded but no approval key exists, so there is nothing to approve.
    if (freigabe && !freigabe.wert()) return erfolg();
    if (freigabe) {
        status = RegSetValueExW(freigabe.wert().get(), wertname_.c_str(), 0, REG_BINARY, kFreigegeben.data(),
                                static_cast<DWORD>(kFreigegeben.size()));
    }
    // The message takes the write status when the key opened, and the open error otherwise.
    if (!freigabe || status != ERROR_SUCCESS) {
        return Fehler{"Autostart konnte in Windows nicht freigegeben werden: " +
                      (freigabe ? systemfehler(static_cast<std::uint32_t>(status)) : freigabe.fehler())};
    }
    return erfolg();
}

Status RegistryAutostart::ausschalten() {
    auto run = oeffnen(kRunSchluessel, KEY_SET_VALUE);
    LSTATUS status = ERROR_SUCCESS;
    if (run && run.wert()) status = RegDeleteValueW(run.wert().get(), wertname_.c_str());
    // A missing Run key or a missing value already means off, so both count as success.
    if (run && (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)) return erfolg();
    return Fehler{"Autostart-Eintrag konnte nicht entfernt werden: " +
                  (run ? systemfehler(static_cast<std::uint32_t>(status)) : run.fehler())};
}

Markerpfad autostartMarkerPfad() {
    wchar_t* roh = nullptr;
    const HRESULT ergebnis = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roh);
    // Owns the folder string from here, so CoTaskMemFree frees it on every return.
    std::unique_ptr<wchar_t, AufgabenspeicherFreigabe> ordner(roh);
    if (FAILED(ergebnis) || !ordner || *ordner == L'\0') return std::nullopt;
    return std::filesystem::path(ordner.get()) / anwendungsId / autostartMarkerName;
}

std::optional<std::filesystem::path> eigenerProgrammpfad() {
    // Long paths exceed MAX_PATH: grow until the whole name fits.
    for (DWORD groesse = MAX_PATH; groesse <= 32768; groesse *= 2) {
        std::wstring pfad(groesse, L'\0');
        const DWORD laenge = GetModuleFileNameW(nullptr, pfad.data(), groesse);
        if (laenge == 0) return std::nullopt;
        // A result equal to the buffer size means the name was cut off, so only a shorter result
        // is accepted.
        if (laenge < groesse) {
            pfad.resize(laenge);
            return std::filesystem::path(pfad);
        }
    }
    return std::nullopt;
}

}  // namespace kellvio::windows

/*
 * Stores named secrets as generic credentials in the Windows Credential Manager. Each name becomes
 * a UTF-16 target through geheimnisBezeichnung and breit. The secret travels as UTF-16 in the
 * credential blob, is checked on the way back by blobText, and is wiped from this process's own
 * buffers after use. A missing entry is no error: lesen returns no value and entfernen succeeds.
 */
#include "geheimnis_credman.hpp"

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <cstring>
#include <memory>

#include "breit.hpp"

namespace kellvio::windows {

namespace {

struct CredFreigabe {
    void operator()(CREDENTIALW* eintrag) const { CredFree(eintrag); }
};
using Berechtigung = std::unique_ptr<CREDENTIALW, CredFreigabe>;

// Windows' limit for a generic credential's blob (5 * 512 bytes); mingw-w64's wincred.h still
// carries the old 512 of Windows XP.
constexpr std::size_t kBlobHoechstgroesse = geheimnisHoechstlaenge * sizeof(wchar_t);

constexpr const char* kUngueltigerName = "Ungültiger Name für ein Geheimnis";

// No value when the label is not valid UTF-8; every caller maps that to kUngueltigerName.
std::optional<std::wstring> ziel(const std::string& name) { return breit(geheimnisBezeichnung(name)); }

// The blob holds UTF-16 code units in the machine's order, which on Windows is little-endian.
Ergebnis<std::string> blobText(const CREDENTIALW& eintrag) {
    const DWORD groesse = eintrag.CredentialBlobSize;
    // An odd byte count cannot hold whole code units, e.g. 5 bytes would be two and a half.
    if (groesse % sizeof(wchar_t) != 0) return Fehler{"Das gespeicherte Geheimnis ist kein gültiger Text"};
    std::wstring text(groesse / sizeof(wchar_t), L'\0');
    if (groesse > 0) std::memcpy(text.data(), eintrag.CredentialBlob, groesse);
    auto utf8 = schmalGenau(text);
    // Wipes the UTF-16 copy once the UTF-8 result exists; the returned string still holds the
    // secret.
    SecureZeroMemory(text.data(), groesse);
    if (!utf8) return Fehler{"Das gespeicherte Geheimnis ist kein gültiger Text"};
    return std::move(*utf8);
}

}  // namespace

Ergebnis<std::optional<std::string>> CredmanSpeicher::lesen(const std::string& name) {
    auto target = ziel(name);
    if (!target) return Fehler{kUngueltigerName};
    CREDENTIALW* roh = nullptr;
    if (!CredReadW(target->c_str(), CRED_TYPE_GENERIC, 0, &roh)) {
        const DWORD fehler = GetLastError();
        // Not found is the normal empty answer, not an error.
        if (fehler == ERROR_NOT_FOUND) return std::optional<std::string>();
        return Fehler{"Geheimnis konnte nicht gelesen werden: " + systemfehler(fehler)};
    }
    // Owned from here so CredFree runs on every return, the blob-error path included.
    Berechtigung eintrag(roh);
    auto text = blobText(*eintrag);
    if (!text) return Fehler{text.fehler()};
    return std::optional<std::string>(std::move(text).wert());
}

Status CredmanSpeicher::schreiben(const std::string& name, const std::string& wert) {
    auto target = ziel(name);
    // The plain name goes into UserName, while the target holds the label form.
    auto benutzer = breit(name);
    if (!target || !benutzer) return Fehler{kUngueltigerName};
    auto inhalt = breit(wert);
    if (!inhalt) return Fehler{"Das Geheimnis ist kein gültiger Text"};
    const std::size_t bytes = inhalt->size() * sizeof(wchar_t);
    // Windows refuses a longer blob as well, but an emulation of it may not; nothing is stored.
    if (bytes > kBlobHoechstgroesse) {
        return Fehler{"Das Geheimnis ist zu lang (höchstens 1280 Zeichen) – nichts gespeichert"};
    }
    std::wstring kommentar = L"kellvio Station";
    CREDENTIALW eintrag{};
    eintrag.Type = CRED_TYPE_GENERIC;
    eintrag.TargetName = target->data();
    eintrag.UserName = benutzer->data();
    eintrag.Comment = kommentar.data();
    eintrag.CredentialBlobSize = static_cast<DWORD>(bytes);
    // An empty secret is stored as a zero-size blob with no pointer.
    eintrag.CredentialBlob = bytes > 0 ? reinterpret_cast<BYTE*>(inhalt->data()) : nullptr;
    eintrag.Persist = CRED_PERSIST_ENTERPRISE;
    const bool geschrieben = CredWriteW(&eintrag, 0) != FALSE;
    // Read at once, before SecureZeroMemory, so the code belongs to CredWriteW.
    const DWORD fehler = GetLastError();
    // The plain text must not linger in freed memory of this process.
    SecureZeroMemory(inhalt->data(), bytes);
    if (!geschrieben) return Fehler{"Geheimnis konnte nicht gespeichert werden: " + systemfehler(fehler)};
    return erfolg();
}

Status CredmanSpeicher::entfernen(const std::string& name) {
    auto target = ziel(name);
    if (!target) return Fehler{kUngueltigerName};
    if (CredDeleteW(target->data(), CRED_TYPE_GENERIC, 0)) return erfolg();
    const DWORD fehler = GetLastError();
    // Deleting an absent secret succeeds, so removal can be repeated.
    if (fehler == ERROR_NOT_FOUND) return erfolg();
    return Fehler{"Geheimnis konnte nicht entfernt werden: " + systemfehler(fehler)};
}

}  // namespace kellvio::windows

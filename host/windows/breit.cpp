/*
 * Converts between UTF-8 and UTF-16 with the Win32 conversion calls, and turns error codes into
 * text. Each conversion first asks for the needed length and then converts into a buffer of
 * exactly that size. Empty input returns an empty string at once, and input longer than INT_MAX
 * returns no value because the calls take int lengths.
 */
#include "breit.hpp"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace kellvio::windows {

namespace {

struct LokalFreigabe {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

std::optional<std::string> schmalMit(std::wstring_view text, DWORD flags) {
    // Handled here because a zero-length size query returns 0, which would read as failure.
    if (text.empty()) return std::string();
    if (text.size() > INT_MAX) return std::nullopt;
    const int laenge = static_cast<int>(text.size());
    const int noetig = WideCharToMultiByte(CP_UTF8, flags, text.data(), laenge, nullptr, 0, nullptr, nullptr);
    // Zero means the text cannot be converted, e.g. a lone surrogate under WC_ERR_INVALID_CHARS.
    if (noetig <= 0) return std::nullopt;
    std::string ergebnis(static_cast<std::size_t>(noetig), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text.data(), laenge, ergebnis.data(), noetig, nullptr, nullptr);
    return ergebnis;
}

}  // namespace

std::optional<std::wstring> breit(std::string_view text) {
    if (text.empty()) return std::wstring();
    if (text.size() > INT_MAX) return std::nullopt;
    const int laenge = static_cast<int>(text.size());
    const int noetig = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), laenge, nullptr, 0);
    if (noetig <= 0) return std::nullopt;
    std::wstring ergebnis(static_cast<std::size_t>(noetig), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), laenge, ergebnis.data(), noetig);
    return ergebnis;
}

std::optional<std::string> schmalGenau(std::wstring_view text) {
    return schmalMit(text, WC_ERR_INVALID_CHARS);
}

// Flags 0 replace bad sequences instead of failing; value_or gives an empty string if the
// conversion still fails.
std::string schmal(std::wstring_view text) { return schmalMit(text, 0).value_or(std::string()); }

std::string systemfehler(std::uint32_t code) {
    wchar_t* puffer = nullptr;
    const DWORD laenge = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&puffer), 0, nullptr);
    std::unique_ptr<wchar_t, LokalFreigabe> halter(puffer);
    // When FormatMessage fails it returns 0 and puffer stays null, which gives an empty view.
    std::wstring_view text(puffer != nullptr ? puffer : L"", laenge);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%lX", static_cast<unsigned long>(code));
    std::string wort = schmal(text);
    // E.g. code 2 gives the system's sentence plus " (0x2)", and a code without system text gives
    // "Windows-Fehler 0x2".
    return wort.empty() ? "Windows-Fehler " + std::string(hex) : wort + " (" + hex + ")";
}

}  // namespace kellvio::windows

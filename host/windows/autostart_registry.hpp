#pragma once
// Start with Windows: the current user's Run value "{path}" --autostart, and the approval that
// Task Manager keeps beside it under Explorer\StartupApproved\Run (12-byte REG_BINARY; 02 and
// eleven zero bytes means approved, a disabled entry carries 03 and the time it was disabled).
// Main thread; registry work only, short.
#include <filesystem>
#include <optional>
#include <string>

#include "autostart.hpp"

namespace kellvio::windows {

inline constexpr const wchar_t* kRunSchluessel = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kFreigabeSchluessel =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

class RegistryAutostart final : public Autostart {
public:
    // `wertname` names both values; without a known program path the entry can be read and
    // removed, but not written.
    RegistryAutostart(std::wstring wertname, std::optional<std::filesystem::path> programm)
        : wertname_(std::move(wertname)), programm_(std::move(programm)) {}

    Ergebnis<bool> aktiv() override;
    Status einschalten() override;
    Status ausschalten() override;

private:
    Ergebnis<bool> freigegeben();

    std::wstring wertname_;
    std::optional<std::filesystem::path> programm_;
};

// The Run value's data: the quoted path (a Windows path holds no quotes), a blank, "--autostart".
std::wstring autostartBefehlszeile(const std::filesystem::path& programm);

// "autostart-aus" in the per-user data folder: {roaming application data}\de.kellvio.station.
Markerpfad autostartMarkerPfad();
// The running program's full path; none when Windows cannot tell.
std::optional<std::filesystem::path> eigenerProgrammpfad();

}  // namespace kellvio::windows

#pragma once
// Start at log-in: the desktop's autostart entry behind a small interface, and the marker file
// "autostart-aus" that remembers a user's "off" so that a start does not switch it on again.
#include <filesystem>
#include <optional>
#include <string>

#include "befehle.hpp"
#include "ergebnis.hpp"

namespace kellvio {

// Main thread; file work only, short.
class Autostart {
public:
    virtual ~Autostart() = default;
    // On = the entry exists and the desktop has not switched it off.
    virtual Ergebnis<bool> aktiv() = 0;
    // Writes the entry anew, which also undoes a desktop's own off switch.
    virtual Status einschalten() = 0;
    // Removes the entry; a missing entry is no error.
    virtual Status ausschalten() = 0;
};

inline constexpr const char* autostartMarkerName = "autostart-aus";
inline constexpr const char* autostartArgument = "--autostart";

// The marker's path in the per-user data folder; none when that folder is unknown.
using Markerpfad = std::optional<std::filesystem::path>;

// A question that fails counts as "off".
bool autostartAktiv(Autostart& autostart);

// Marker first, then the entry, then the state read back. Only writing the marker, switching the
// entry and reading it back can fail; the marker change stays when the entry fails.
Antwort autostartSetzen(Autostart& autostart, const Markerpfad& marker, bool an);

// The start hook's step: without the marker the entry is switched on. Returns the log line for a
// failure, else nothing.
std::optional<std::string> autostartBeimStart(Autostart& autostart, const Markerpfad& marker);

// The Exec value of a desktop entry for this program: the path quoted by the Desktop Entry rules
// (double quotes where needed, then the string escapes of the key file) and "--autostart".
std::string autostartExec(const std::filesystem::path& programm);

// The whole desktop entry text.
std::string autostartEintrag(const std::filesystem::path& programm, const std::string& symbol);

}  // namespace kellvio

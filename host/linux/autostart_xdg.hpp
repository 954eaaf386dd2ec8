#pragma once
// The autostart entry of the XDG Autostart rules: $XDG_CONFIG_HOME/autostart/{app id}.desktop.
// A desktop switches an entry off by Hidden=true or X-GNOME-Autostart-enabled=false in it.
// Main thread.
#include <filesystem>

#include "autostart.hpp"

namespace kellvio::linux {

class XdgAutostart final : public Autostart {
public:
    // Without a known program path the entry can be read and removed, but not written.
    XdgAutostart(std::filesystem::path eintrag, std::optional<std::filesystem::path> programm)
        : eintrag_(std::move(eintrag)), programm_(std::move(programm)) {}

    Ergebnis<bool> aktiv() override;
    Status einschalten() override;
    Status ausschalten() override;

private:
    std::filesystem::path eintrag_;
    std::optional<std::filesystem::path> programm_;
};

// The entry's path for this user, from the XDG folders of the environment.
std::filesystem::path autostartEintragPfad();
// "autostart-aus" in the per-user data folder $XDG_DATA_HOME/{app id}/.
Markerpfad autostartMarkerPfad();
// The running program's absolute path; none when the system cannot tell.
std::optional<std::filesystem::path> eigenerProgrammpfad();

}  // namespace kellvio::linux

#pragma once
// The tray icon "haupt" with its two-entry menu, on Ayatana AppIndicator. Main thread only.
#include <libayatana-appindicator/app-indicator.h>

#include <functional>
#include <string_view>

#include "trayanzeige.hpp"

namespace kellvio::linux {

enum class TrayBild { Normal, Getrennt, Neu };

struct TrayAktionen {
    std::function<void()> oeffnen;
    std::function<void()> beenden;
};

// Exact comparison: "getrennt" and "neu" have their own image, everything else is the normal one.
TrayBild trayBildFuer(std::string_view status);

class AyatanaTray final : public Trayanzeige {
public:
    AyatanaTray() = default;
    ~AyatanaTray() override;
    AyatanaTray(const AyatanaTray&) = delete;
    AyatanaTray& operator=(const AyatanaTray&) = delete;

    // Draws the images, creates icon and menu. Returns false when any of it cannot be created.
    bool bauen(TrayAktionen aktionen);

    // Sets image and the tooltip "kellvio – {text}".
    void statusSetzen(std::string_view status, std::string_view text) override;

    // Whether the desktop shows tray icons now: a panel's StatusNotifierWatcher is on the session
    // bus (KDE, Xfce, Cinnamon; GNOME only with the AppIndicator extension). Without one the
    // icon is nowhere to be seen, so a window hidden "to the tray" could not be found again.
    [[nodiscard]] bool hostDa() const { return hostDa_; }

private:
    AppIndicator* icon_ = nullptr;
    guint wache_ = 0;
    bool hostDa_ = false;
    TrayAktionen aktionen_;
};

}  // namespace kellvio::linux

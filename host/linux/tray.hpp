#pragma once
// The tray icon "haupt" with its two-entry menu. Main thread only.
#include <functional>
#include <string_view>

namespace kellvio::gtk {

enum class TrayBild { Normal, Getrennt, Neu };

struct TrayAktionen {
    std::function<void()> oeffnen;
    std::function<void()> beenden;
};

// Draws the images, creates icon and menu. Returns false when any of it cannot be created.
bool trayBauen(const TrayAktionen& aktionen);

// Exact comparison: "getrennt" and "neu" have their own image, everything else is the normal one.
TrayBild trayBildFuer(std::string_view status);

// Sets image and the tooltip "kellvio – {text}"; does nothing when there is no tray icon.
void trayStatusSetzen(std::string_view status, std::string_view text);

}  // namespace kellvio::gtk

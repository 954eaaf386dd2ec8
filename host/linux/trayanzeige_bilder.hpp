#pragma once
// The three 64×64 tray images, drawn at start: a dark flame on a filled circle, grey with a red
// dot when disconnected, orange with a green dot when new orders wait.
#include <cairo.h>

#include <string>

#include "trayanzeige_ayatana.hpp"

namespace kellvio::linux {

inline constexpr int trayBildGroesse = 64;

// A new ARGB surface of 64×64 with the image; the caller destroys it.
cairo_surface_t* trayBildZeichnen(TrayBild bild);

// Writes all three as PNG files "{ordner}/kellvio-{normal|getrennt|neu}.png"; false on failure.
bool trayBilderSchreiben(const std::string& ordner);

const char* trayBildName(TrayBild bild);

}  // namespace kellvio::linux

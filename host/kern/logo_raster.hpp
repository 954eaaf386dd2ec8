#pragma once
// From decoded pixels to one ESC/POS raster command (GS v 0): the logo's size on paper,
// Lanczos-3 resampling, brightness over white and Floyd–Steinberg error diffusion.
#include <cstdint>
#include <vector>

namespace kellvio {

// Straight (not premultiplied) 8-bit RGBA, rows top to bottom.
struct Bild {
    std::uint32_t breite = 0;
    std::uint32_t hoehe = 0;
    std::vector<std::uint8_t> rgba;
};

struct Logomass {
    std::uint32_t breite = 0;  // dots, a multiple of 8
    std::uint32_t hoehe = 0;   // dots, 1 to 200

    bool operator==(const Logomass&) const = default;
};

inline constexpr std::uint32_t kLogoHoechstHoehe = 200;

// At most half the paper's dots wide and 200 dots high, never enlarged; the width rounded down
// to whole bytes (at least one). Computed in integers so no ratio lands a hair below its value.
Logomass logoMass(std::uint32_t bildBreite, std::uint32_t bildHoehe, std::uint32_t breitePunkte);

// Resamples to exactly the given size with a Lanczos window of radius 3 (widened when shrinking).
Bild lanczos3(const Bild& quelle, Logomass ziel);

// Brightness 0 (black) to 255 (white) of one pixel laid over white paper.
double helligkeit(std::uint8_t rot, std::uint8_t gruen, std::uint8_t blau, std::uint8_t alpha);

// Dithers the image and packs it: 1D 76 30 00 xL xH yL yH, then rows of bytes, MSB leftmost, 1 = black.
std::vector<std::uint8_t> rasterBefehl(const Bild& bild);

}  // namespace kellvio

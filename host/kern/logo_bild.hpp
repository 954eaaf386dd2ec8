#pragma once
// Decodes a downloaded logo by its content (PNG, JPEG, GIF, WebP) into 8-bit RGBA, refusing
// images whose pixels alone would take the station's memory.
#include <cstdint>
#include <span>

#include "ergebnis.hpp"
#include "logo_raster.hpp"

namespace kellvio {

// A logo is a few hundred pixels; these leave room for careless exports while a crafted file
// that declares 60000 × 60000 pixels in a few bytes is refused before anything is allocated.
inline constexpr std::uint32_t kLogoHoechstSeite = 8192;
inline constexpr std::uint64_t kLogoHoechstPixel = std::uint64_t{4096} * 4096;

Ergebnis<Bild> bildDekodieren(std::span<const std::uint8_t> daten);

}  // namespace kellvio

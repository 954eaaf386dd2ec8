#pragma once
// The first frame of an animated WebP logo: a receipt prints one still picture, as a GIF's
// first frame. libwebp reads animations only through its demux library; a build whose libwebp
// lacks it links the twin that refuses them (CMakeLists.txt picks one).
#include <cstdint>
#include <span>

#include "ergebnis.hpp"
#include "logo_raster.hpp"

namespace kellvio {

// `daten` is a WebP file whose header announces an animation and whose canvas size was checked.
// The frame is drawn onto the whole canvas, transparent where it does not reach.
Ergebnis<Bild> webpAnimationDekodieren(std::span<const std::uint8_t> daten);

}  // namespace kellvio

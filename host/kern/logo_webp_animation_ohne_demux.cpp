// The twin for a libwebp without its demux library (today the Windows cross build's, see
// scripts/mingw-bibliotheken): an animated WebP logo stays refused there.
#include "logo_webp_animation.hpp"

namespace kellvio {

Ergebnis<Bild> webpAnimationDekodieren(std::span<const std::uint8_t> /*daten*/) {
    return Fehler{"Logo-Format wird nicht unterstützt."};
}

}  // namespace kellvio

#include "logo_bild.hpp"

#include <stb_image.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "logo_webp_animation.hpp"

namespace kellvio {

namespace {

const Fehler kNichtUnterstuetzt{"Logo-Format wird nicht unterstützt."};

enum class Format { Png, Jpeg, Gif, Webp, Unbekannt };

bool beginntMit(std::span<const std::uint8_t> daten, std::string_view kennung, std::size_t ab = 0) {
    return daten.size() >= ab + kennung.size() &&
           std::memcmp(daten.data() + ab, kennung.data(), kennung.size()) == 0;
}

// By the file's signature, never by its name or the server's content type.
Format formatErkennen(std::span<const std::uint8_t> daten) {
    if (beginntMit(daten, "\x89PNG\r\n\x1a\n")) return Format::Png;
    if (beginntMit(daten, "\xFF\xD8\xFF")) return Format::Jpeg;
    if (beginntMit(daten, "GIF87a") || beginntMit(daten, "GIF89a")) return Format::Gif;
    if (beginntMit(daten, "RIFF") && beginntMit(daten, "WEBP", 8)) return Format::Webp;
    return Format::Unbekannt;
}

Status masseTragbar(std::int64_t breite, std::int64_t hoehe) {
    if (breite <= 0 || hoehe <= 0) return Fehler{"Logo-Bild ist leer (0 Pixel)."};
    if (breite > kLogoHoechstSeite || hoehe > kLogoHoechstSeite ||
        static_cast<std::uint64_t>(breite) * static_cast<std::uint64_t>(hoehe) > kLogoHoechstPixel) {
        return Fehler{"Logo-Bild ist zu groß (höchstens 8192 Pixel je Seite und 16 Megapixel)."};
    }
    return erfolg();
}

Bild bildAus(const std::uint8_t* pixel, int breite, int hoehe) {
    const std::size_t laenge = static_cast<std::size_t>(breite) * static_cast<std::size_t>(hoehe) * 4;
    return {static_cast<std::uint32_t>(breite), static_cast<std::uint32_t>(hoehe),
            std::vector<std::uint8_t>(pixel, pixel + laenge)};
}

Ergebnis<Bild> stbDekodieren(std::span<const std::uint8_t> daten) {
    if (daten.size() > static_cast<std::size_t>(INT32_MAX)) return kNichtUnterstuetzt;
    const auto laenge = static_cast<int>(daten.size());
    int breite = 0;
    int hoehe = 0;
    int kanaele = 0;
    // Header first: the size is checked before stb allocates anything for the pixels.
    if (stbi_info_from_memory(daten.data(), laenge, &breite, &hoehe, &kanaele) == 0)
        return kNichtUnterstuetzt;
    if (auto tragbar = masseTragbar(breite, hoehe); !tragbar) return Fehler{tragbar.fehler()};
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixel(
        stbi_load_from_memory(daten.data(), laenge, &breite, &hoehe, &kanaele, 4), &stbi_image_free);
    if (!pixel) return kNichtUnterstuetzt;
    return bildAus(pixel.get(), breite, hoehe);
}

Ergebnis<Bild> webpDekodieren(std::span<const std::uint8_t> daten) {
    WebPBitstreamFeatures merkmale;
    if (WebPGetFeatures(daten.data(), daten.size(), &merkmale) != VP8_STATUS_OK) return kNichtUnterstuetzt;
    // For an animation these are the canvas's sides, which its decoder allocates at once.
    if (auto tragbar = masseTragbar(merkmale.width, merkmale.height); !tragbar)
        return Fehler{tragbar.fehler()};
    if (merkmale.has_animation != 0) return webpAnimationDekodieren(daten);
    int breite = 0;
    int hoehe = 0;
    std::unique_ptr<std::uint8_t, decltype(&WebPFree)> pixel(
        WebPDecodeRGBA(daten.data(), daten.size(), &breite, &hoehe), &WebPFree);
    if (!pixel) return kNichtUnterstuetzt;
    return bildAus(pixel.get(), breite, hoehe);
}

}  // namespace

Ergebnis<Bild> bildDekodieren(std::span<const std::uint8_t> daten) {
    switch (formatErkennen(daten)) {
        case Format::Png:
        case Format::Jpeg:
        case Format::Gif: return stbDekodieren(daten);
        case Format::Webp: return webpDekodieren(daten);
        case Format::Unbekannt: break;
    }
    return kNichtUnterstuetzt;
}

}  // namespace kellvio

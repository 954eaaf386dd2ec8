#include "logo_bild.hpp"

#include <stb_image.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstddef>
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

// stb_image as Debian ships it builds a JPEG Huffman table from the code counts the file declares
// without checking their sum: more than 256 codes write past the end of its table (the logo
// fuzzer found it). The logo comes from the network, so such a file is refused before stb
// reads it. The walk follows stb's: each DHT segment by its declared length, bytes past the end
// of the data read as 0, markers found again behind entropy-coded data.
bool jpegHuffmanTabellenTragbar(std::span<const std::uint8_t> d) {
    auto byte = [&d](std::size_t stelle) -> std::size_t { return stelle < d.size() ? d[stelle] : 0; };
    std::size_t i = 2;  // behind SOI
    while (i + 1 < d.size()) {
        const std::uint8_t marke = d[i + 1];
        if (d[i] != 0xFF || marke == 0xFF) {  // entropy-coded data or a fill byte
            ++i;
            continue;
        }
        if (marke == 0x00 || marke == 0x01 || (marke >= 0xD0 && marke <= 0xD7)) {  // stuffed, TEM, RSTn
            i += 2;
            continue;
        }
        if (marke == 0xD9) return true;  // EOI
        const std::size_t laenge = (byte(i + 2) << 8) | byte(i + 3);
        if (marke == 0xC4) {
            std::size_t stelle = i + 4;
            for (std::ptrdiff_t rest = static_cast<std::ptrdiff_t>(laenge) - 2; rest > 0;) {
                std::size_t codes = 0;
                for (std::size_t k = 1; k <= 16; ++k) codes += byte(stelle + k);
                if (codes > 256) return false;
                stelle += 17 + codes;
                rest -= static_cast<std::ptrdiff_t>(17 + codes);
                if (stelle >= d.size()) break;
            }
        }
        i += 2 + std::max<std::size_t>(laenge, 2);
    }
    return true;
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
        case Format::Jpeg:
            if (!jpegHuffmanTabellenTragbar(daten)) return kNichtUnterstuetzt;
            return stbDekodieren(daten);
        case Format::Png:
        case Format::Gif: return stbDekodieren(daten);
        case Format::Webp: return webpDekodieren(daten);
        case Format::Unbekannt: break;
    }
    return kNichtUnterstuetzt;
}

}  // namespace kellvio

/*
 * Builds small test images in memory and encodes them as PNG, JPEG, WebP and GIF byte strings for
 * the logo tests. einfarbig fills a Bild with one RGBA value. alsPng and alsJpeg stream stb's
 * output through anhaengen into a std::string, while alsWebp uses libwebp's lossless encoder.
 * pngKopf and animiertesWebp start from those encoders and change their bytes: pngKopf rewrites
 * the size fields of a 1×1 PNG, and animiertesWebp cuts each still's VP8L chunk out and packs it
 * into RIFF chunks with block and zahl.
 */
#include "bildproben.hpp"

#include <webp/encode.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <memory>

#include "base64.hpp"

namespace kellvio::test {

namespace {

// Write callback for stb: ziel is the std::string passed as context, and each piece stb hands over
// is appended to it, so the string ends up holding the whole file.
void anhaengen(void* ziel, void* daten, int laenge) {
    auto* bytes = static_cast<std::uint8_t*>(daten);
    static_cast<std::string*>(ziel)->append(bytes, bytes + laenge);
}

// Appends the lowest `bytes` bytes of wert, least significant first, and drops anything above
// them; zahl(s, 0x0A0B0C, 3) appends 0C 0B 0A.
void zahl(std::string& ziel, std::uint32_t wert, int bytes) {
    for (int i = 0; i < bytes; ++i) ziel.push_back(static_cast<char>((wert >> (8 * i)) & 0xFF));
}

// A RIFF chunk: four-letter name, little-endian size, content, a pad byte to an even length.
std::string block(const char* name, const std::string& inhalt) {
    std::string ergebnis(name, 4);
    zahl(ergebnis, static_cast<std::uint32_t>(inhalt.size()), 4);
    ergebnis += inhalt;
    // The pad byte is not counted in the size: five bytes of content give size 5 and a 14-byte
    // chunk.
    if (inhalt.size() % 2 != 0) ergebnis.push_back('\0');
    return ergebnis;
}

}  // namespace

Bild einfarbig(std::uint32_t breite, std::uint32_t hoehe, std::array<std::uint8_t, 4> rgba) {
    Bild bild{breite, hoehe, {}};
    // Counted in 64 bits so that breite times hoehe cannot wrap in 32-bit arithmetic; a 2×3
    // picture gets six copies, 24 bytes.
    for (std::uint64_t i = 0; i < std::uint64_t{breite} * hoehe; ++i)
        bild.rgba.insert(bild.rgba.end(), rgba.begin(), rgba.end());
    return bild;
}

std::string alsPng(const Bild& bild) {
    std::string datei;
    stbi_write_png_to_func(&anhaengen, &datei, static_cast<int>(bild.breite), static_cast<int>(bild.hoehe), 4,
                           bild.rgba.data(), static_cast<int>(bild.breite * 4));
    return datei;
}

std::string alsJpeg(const Bild& bild) {
    std::string datei;
    stbi_write_jpg_to_func(&anhaengen, &datei, static_cast<int>(bild.breite), static_cast<int>(bild.hoehe), 4,
                           bild.rgba.data(), 90);
    return datei;
}

std::string alsWebp(const Bild& bild) {
    std::uint8_t* roh = nullptr;
    const std::size_t laenge =
        WebPEncodeLosslessRGBA(bild.rgba.data(), static_cast<int>(bild.breite), static_cast<int>(bild.hoehe),
                               static_cast<int>(bild.breite * 4), &roh);
    std::unique_ptr<std::uint8_t, decltype(&WebPFree)> daten(roh, &WebPFree);
    return {reinterpret_cast<const char*>(daten.get()), laenge};
}

std::string transparentesGif() {
    auto bytes = base64Dekodieren("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    return {bytes->begin(), bytes->end()};
}

std::string pngKopf(std::uint32_t breite, std::uint32_t hoehe) {
    std::string png = alsPng(einfarbig(1, 1, {0, 0, 0, 255}));
    // A PNG starts with an 8-byte signature followed by the IHDR chunk's length and type, so the
    // width sits at offset 16 and the height at 20, both big-endian; shifting by 24, 16, 8 and 0
    // writes the most significant byte first.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(breite >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(hoehe >> (24 - 8 * i));
    }
    return png;
}

std::string animiertesWebp(std::uint32_t breite, std::uint32_t hoehe,
                           const std::vector<Animationsbild>& bilder) {
    std::string vp8x;
    vp8x.push_back(0x12);  // alpha and animation
    zahl(vp8x, 0, 3);
    zahl(vp8x, breite - 1, 3);
    zahl(vp8x, hoehe - 1, 3);
    std::string anim;
    zahl(anim, 0, 4);  // background: transparent
    zahl(anim, 0, 2);  // loop for ever
    std::string inhalt = "WEBP" + block("VP8X", vp8x) + block("ANIM", anim);
    for (const auto& teil : bilder) {
        std::string anmf;
        zahl(anmf, teil.x / 2, 3);
        zahl(anmf, teil.y / 2, 3);
        zahl(anmf, teil.bild.breite - 1, 3);
        zahl(anmf, teil.bild.hoehe - 1, 3);
        zahl(anmf, 100, 3);                     // 100 ms
        anmf.push_back(0x02);                   // drawn over the canvas without blending, kept afterwards
        // RIFF, the 4-byte size and WEBP make up the 12 bytes skipped here.
        anmf += alsWebp(teil.bild).substr(12);  // the still's VP8L chunk, without RIFF and WEBP
        inhalt += block("ANMF", anmf);
    }
    std::string datei = "RIFF";
    // The RIFF size counts everything after itself, which is all of inhalt including its leading
    // WEBP.
    zahl(datei, static_cast<std::uint32_t>(inhalt.size()), 4);
    return datei + inhalt;
}

}  // namespace kellvio::test

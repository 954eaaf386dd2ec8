#include "utf8.hpp"

#include <cstdint>

namespace kellvio {

namespace {

constexpr std::string_view ersatz = "\xEF\xBF\xBD";  // U+FFFD

// Length of the UTF-8 sequence that starts with `kopf`, 0 for a byte that cannot start one.
std::size_t folgenLaenge(unsigned char kopf) {
    if (kopf < 0x80) return 1;
    if (kopf >= 0xc2 && kopf <= 0xdf) return 2;
    if (kopf >= 0xe0 && kopf <= 0xef) return 3;
    if (kopf >= 0xf0 && kopf <= 0xf4) return 4;
    return 0;
}

std::optional<char32_t> zeichenLesen(std::string_view text, std::size_t an, std::size_t laenge) {
    auto kopf = static_cast<unsigned char>(text[an]);
    if (laenge == 1) return kopf;
    char32_t zeichen = kopf & (0x7f >> laenge);
    for (std::size_t i = 1; i < laenge; ++i) {
        auto folge = static_cast<unsigned char>(text[an + i]);
        if ((folge & 0xc0) != 0x80) return std::nullopt;
        zeichen = (zeichen << 6) | (folge & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t kleinstes[] = {0, 0, 0x80, 0x800, 0x10000};
    if (zeichen < kleinstes[laenge] || (zeichen >= 0xd800 && zeichen <= 0xdfff) || zeichen > 0x10ffff) {
        return std::nullopt;
    }
    return zeichen;
}

// The valid character at `an` with its byte length, or no value.
std::optional<std::pair<char32_t, std::size_t>> naechstes(std::string_view text, std::size_t an) {
    std::size_t laenge = folgenLaenge(static_cast<unsigned char>(text[an]));
    if (laenge == 0 || laenge > text.size() - an) return std::nullopt;
    auto zeichen = zeichenLesen(text, an, laenge);
    if (!zeichen) return std::nullopt;
    return std::pair(*zeichen, laenge);
}

struct Folge {
    std::size_t laenge;     // bytes of the whole sequence; 0 for a byte that cannot start one
    std::uint8_t zweitMin;  // allowed range of the second byte (excludes overlongs, surrogates, > U+10FFFF)
    std::uint8_t zweitMax;
};

Folge folgeFuer(std::uint8_t b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

// One U+FFFD per maximal invalid subpart, the way browsers decode, so a text reads here as the
// page would read the same bytes.
std::string utf8Bereinigen(std::string_view bytes) {
    std::string aus;
    aus.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const Folge f = folgeFuer(b);
        if (f.laenge == 1) {
            aus.push_back(bytes[i++]);
            continue;
        }
        if (f.laenge == 0) {
            aus += ersatz;
            ++i;
            continue;
        }
        std::size_t gelesen = 1;
        while (gelesen < f.laenge && i + gelesen < bytes.size()) {
            const auto c = static_cast<std::uint8_t>(bytes[i + gelesen]);
            const bool passt = gelesen == 1 ? (c >= f.zweitMin && c <= f.zweitMax) : (c >= 0x80 && c <= 0xBF);
            if (!passt) break;
            ++gelesen;
        }
        if (gelesen == f.laenge) {
            aus.append(bytes.substr(i, gelesen));
        } else {
            aus += ersatz;  // the valid start of a sequence that never completes counts as one
        }
        i += gelesen;
    }
    return aus;
}

std::optional<std::size_t> utf16Laenge(std::string_view text) {
    std::size_t einheiten = 0;
    for (std::size_t an = 0; an < text.size();) {
        auto zeichen = naechstes(text, an);
        if (!zeichen) return std::nullopt;
        einheiten += zeichen->first >= 0x10000 ? 2 : 1;
        an += zeichen->second;
    }
    return einheiten;
}

std::string auszug(std::string_view text, std::size_t zeichen) {
    std::size_t an = 0;
    for (std::size_t gezaehlt = 0; an < text.size() && gezaehlt < zeichen; ++gezaehlt) {
        auto naechstesZeichen = naechstes(text, an);
        an += naechstesZeichen ? naechstesZeichen->second : 1;
    }
    std::string kurz = utf8Bereinigen(text.substr(0, an));
    if (an < text.size()) kurz += "…";
    return kurz;
}

}  // namespace kellvio

#include "utf8.hpp"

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

}  // namespace

std::string utf8Bereinigen(std::string_view text) {
    std::string sauber;
    sauber.reserve(text.size());
    for (std::size_t an = 0; an < text.size();) {
        if (auto zeichen = naechstes(text, an)) {
            sauber.append(text.substr(an, zeichen->second));
            an += zeichen->second;
        } else {
            sauber.append(ersatz);
            ++an;
        }
    }
    return sauber;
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

#include "utf8.hpp"

#include <cstdint>

namespace kellvio {

namespace {

constexpr std::string_view kErsatz = "\xEF\xBF\xBD";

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

std::string utf8Bereinigt(std::string_view bytes) {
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
            aus += kErsatz;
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
            aus += kErsatz;  // the valid start of a sequence that never completes counts as one
        }
        i += gelesen;
    }
    return aus;
}

}  // namespace kellvio

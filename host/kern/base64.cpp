/*
 * Decodes and encodes standard Base64 with "+", "/" and "=" padding. Decoding rejects a length
 * that is not a multiple of four, any character outside the alphabet and leftover bits that are
 * not zero; empty text gives an empty result. Encoding turns each three bytes into four characters
 * and pads the last group.
 */
#include "base64.hpp"

#include <array>

namespace kellvio {

namespace {

constexpr std::uint8_t kUngueltig = 0xFF;

// Maps each byte to its 6-bit value; every other byte, "=" included, maps to 0xFF. Built at
// compile time.
constexpr std::array<std::uint8_t, 256> alphabetTafel() {
    std::array<std::uint8_t, 256> tafel{};
    tafel.fill(kUngueltig);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        tafel[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return tafel;
}

constexpr auto kTafel = alphabetTafel();

}  // namespace

std::optional<std::vector<std::uint8_t>> base64Dekodieren(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t fuellung = 0;
    // Counts the trailing "=": "QQ==" gives 2. Non-empty text has at least four characters here,
    // so the index is in range.
    if (!text.empty() && text.back() == '=') fuellung = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    const std::size_t nutzzeichen = text.size() - fuellung;
    std::uint32_t puffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < nutzzeichen; ++i) {
        std::uint8_t wert = kTafel[static_cast<unsigned char>(text[i])];
        if (wert == kUngueltig) return std::nullopt;  // also catches "=" in the middle
        // Six bits are added per character and a byte is taken once eight are there. For "QQ",
        // each Q is 16: 16, then 1040 with 12 bits, so the byte is 1040 >> 4 = 65 and the mask
        // leaves 0.
        puffer = (puffer << 6) | wert;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(puffer >> bits));
            puffer &= (1U << bits) - 1;
        }
    }
    // Leftover bits must be zero: "QQ==" is "A", "QR==" is not a canonical encoding of anything.
    if (puffer != 0) return std::nullopt;
    return bytes;
}

}  // namespace kellvio

namespace kellvio {

std::string base64Kodieren(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t rest = bytes.size() - i;
        std::uint32_t block = std::uint32_t{bytes[i]} << 16;
        if (rest > 1) block |= std::uint32_t{bytes[i + 1]} << 8;
        if (rest > 2) block |= bytes[i + 2];
        text += alphabet[(block >> 18) & 63];
        text += alphabet[(block >> 12) & 63];
        // One leftover byte gives two characters and "==", e.g. {0x41} becomes "QQ=="; two
        // leftover bytes give three characters and "=".
        text += rest > 1 ? alphabet[(block >> 6) & 63] : '=';
        text += rest > 2 ? alphabet[block & 63] : '=';
    }
    return text;
}

}  // namespace kellvio

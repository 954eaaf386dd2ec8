#pragma once
// An encoder for tests, written apart from the decoder so a round trip does not test it against itself.
#include <cstdint>
#include <string>
#include <vector>

namespace kellvio::test {

inline std::string base64Kodieren(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t block = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) block |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) block |= bytes[i + 2];
        text += alphabet[(block >> 18) & 63];
        text += alphabet[(block >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(block >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[block & 63] : '=';
    }
    return text;
}

}  // namespace kellvio::test

/*
 * Checks base64Kodieren against fixed plain and encoded pairs covering empty input, both padding
 * lengths and bytes above 0x7F with a zero byte, and checks that base64Dekodieren turns each
 * encoding back into the same bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.hpp"

namespace kellvio {
namespace {

TEST(Base64Kodieren, folgtDenBeispielenAusRfc4648UndKommtUnveraendertZurueck) {
    // The last case is built with an explicit length of 3 so the trailing zero byte is kept; a
    // plain literal would end before it.
    const std::vector<std::pair<std::string, std::string>> faelle{{"", ""},
                                                                  {"f", "Zg=="},
                                                                  {"fo", "Zm8="},
                                                                  {"foo", "Zm9v"},
                                                                  {"foob", "Zm9vYg=="},
                                                                  {"fooba", "Zm9vYmE="},
                                                                  {"foobar", "Zm9vYmFy"},
                                                                  {std::string("\xFF\xFE\x00", 3), "//4A"}};
    for (const auto& [klar, kodiert] : faelle) {
        const std::vector<std::uint8_t> bytes(klar.begin(), klar.end());
        EXPECT_EQ(base64Kodieren(bytes), kodiert) << klar;
        EXPECT_EQ(base64Dekodieren(kodiert), bytes) << kodiert;
    }
}

}  // namespace
}  // namespace kellvio

/*
 * Tests base64Dekodieren: round trips through the separate test encoder, known decodings, and a
 * table of inputs that must give no value.
 */
#include "base64.hpp"

#include "base64_kodieren.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kellvio {
namespace {

TEST(Base64, jedeLaengeUndJederBytewertKommenUnveraendertZurueck) {
    std::vector<std::uint8_t> alle;
    alle.reserve(256);
    for (int wert = 0; wert < 256; ++wert) alle.push_back(static_cast<std::uint8_t>(wert));
    // Lengths 0 to 4 cover each remainder modulo 3 and both padding forms, and 256 covers every
    // byte value once.
    for (std::size_t laenge : {0U, 1U, 2U, 3U, 4U, 255U, 256U}) {
        std::vector<std::uint8_t> bytes(alle.begin(), alle.begin() + static_cast<std::ptrdiff_t>(laenge));
        auto dekodiert = base64Dekodieren(test::base64Kodieren(bytes));
        ASSERT_TRUE(dekodiert.has_value()) << laenge;
        EXPECT_EQ(*dekodiert, bytes) << laenge;
    }
}

TEST(Base64, bekannteTexte) {
    EXPECT_EQ(base64Dekodieren("QQ=="), (std::vector<std::uint8_t>{'A'}));
    // Five bytes leave a remainder of 2, so the encoding ends with a single "=".
    EXPECT_EQ(base64Dekodieren("G0AbdBM="), (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x74, 0x13}));
    EXPECT_EQ(base64Dekodieren("+/+/"), (std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}));
}

class Base64Ungueltig : public ::testing::TestWithParam<const char*> {};

TEST_P(Base64Ungueltig, wirdAbgelehnt) {
    EXPECT_FALSE(base64Dekodieren(GetParam()).has_value()) << GetParam();
}

// Rejected: characters outside the standard alphabet, missing or extra padding, padding before the
// end, nonzero leftover bits, the URL-safe alphabet and any whitespace.
INSTANTIATE_TEST_SUITE_P(Faelle, Base64Ungueltig,
                         ::testing::Values("%%%%",       // outside the alphabet
                                           "QQ", "QUI",  // closing "=" missing
                                           "QQ=", "Q===", "====", "=QQQ",
                                           "QQ==QQ==",      // padding in the middle
                                           "QR==", "QUJ=",  // unused bits set: not a canonical encoding
                                           "-_8=",          // URL-safe alphabet
                                           " QQ=", "QQ==\n", "QU JD"));

}  // namespace
}  // namespace kellvio

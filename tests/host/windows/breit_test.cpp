// The border between the core's UTF-8 and Windows' UTF-16, and the system's error words.
#include <windows.h>

#include <gtest/gtest.h>

#include "breit.hpp"

namespace kellvio::windows {
namespace {

// The emoji lies outside the Basic Multilingual Plane and becomes a surrogate pair in UTF-16, so
// it exercises both directions of the round trip.
TEST(Breit, gueltigerTextGehtHinUndZurueckUngueltigerNie) {
    const std::string text = "Küchendrucker – 😀";
    auto breiterText = breit(text);
    ASSERT_TRUE(breiterText);
    EXPECT_EQ(*breiterText, L"Küchendrucker – \U0001F600");
    EXPECT_EQ(schmalGenau(*breiterText), text);
    // Empty input is valid and gives an empty wide string, not an empty optional.
    EXPECT_EQ(breit(""), std::wstring());

    EXPECT_FALSE(
        breit("K\xFC"
              "che"))
        << "Latin-1, not UTF-8";
    // Bytes ED A0 80 would decode to a UTF-16 surrogate, which UTF-8 does not allow, so breit
    // refuses them.
    EXPECT_FALSE(breit("\xED\xA0\x80")) << "an encoded surrogate";
}

TEST(Breit, einEinzelnesSurrogatIstNurZumAnzeigenLesbar) {
    const std::wstring kaputt = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_FALSE(schmalGenau(kaputt));
    // The lone surrogate makes schmalGenau refuse, while schmal replaces it with U+FFFD, the bytes
    // EF BF BD.
    EXPECT_EQ(schmal(kaputt),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Breit, systemfehlerNenntDenTextUndDenCodeHexadezimal) {
    const std::string text = systemfehler(ERROR_FILE_NOT_FOUND);
    ASSERT_GT(text.size(), 6U);
    EXPECT_TRUE(text.ends_with(" (0x2)")) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    // A code with no system text falls back to the plain form with uppercase hex digits.
    EXPECT_EQ(systemfehler(0xDEADBEEF), "Windows-Fehler 0xDEADBEEF");
}

}  // namespace
}  // namespace kellvio::windows

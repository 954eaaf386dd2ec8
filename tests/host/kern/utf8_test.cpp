/*
 * Tests utf8Bereinigen and auszug. utf8Bereinigen keeps valid UTF-8, including NUL and four-byte
 * sequences, and replaces each invalid piece with U+FFFD, one per rejected byte for overlong,
 * surrogate and out-of-range forms but one for a truncated sequence. Its output must be accepted
 * by utf16Laenge. auszug cuts at a character boundary, marks the cut with "…", and cleans its
 * input first.
 */
#include "utf8.hpp"

#include <gtest/gtest.h>

namespace kellvio {
namespace {

TEST(Utf8, bereinigenErsetztJedesUngueltigeByteUndLaesstGueltigesStehen) {
    struct Fall {
        std::string eingabe;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"Küche", "Küche"},
        {"K\xfc"
         "che",
         "K\uFFFDche"},                                        // Latin-1
        {"\xc3", "\uFFFD"},                                    // cut short at the end
        {"\xc0\xaf", "\uFFFD\uFFFD"},                          // overlong "/"
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},                // a surrogate
        {"a\xf4\x90\x80\x80z", "a\uFFFD\uFFFD\uFFFD\uFFFDz"},  // past U+10FFFF
        {"😀", "😀"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(utf8Bereinigen(fall.eingabe), fall.erwartet) << fall.eingabe;
        // Whatever the input, the cleaned text must be one utf16Laenge accepts.
        EXPECT_TRUE(utf16Laenge(utf8Bereinigen(fall.eingabe)).has_value());
    }
}

TEST(Utf8, bereinigenErsetztWieEinBrowserJeUngueltigemTeilstueck) {
    struct Fall {
        std::string ein;
        std::string aus;
    };
    for (const Fall& fall : {
             Fall{"a\xF0\x9F\x8D\x95z", "a\xF0\x9F\x8D\x95z"},  // a complete 4-byte sequence stays
             Fall{"\x80", "\uFFFD"},                            // stray continuation byte
             Fall{"\xC0\xAF", "\uFFFD\uFFFD"},                  // overlong
             Fall{"\xF0\x9F\x8D", "\uFFFD"},                    // truncated at the end: one
             Fall{"\xF0\x9F\x8D"
                  "a",
                  "\uFFFD"
                  "a"},                                             // truncated before ASCII
             Fall{"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
             Fall{"\xED\x9F\xBF", "\xED\x9F\xBF"},                  // U+D7FF, just below the surrogates
         }) {
        EXPECT_EQ(utf8Bereinigen(fall.ein), fall.aus);
    }
}

TEST(Utf8, auszugSchneidetAnEinerZeichengrenzeUndMarkiertDenSchnitt) {
    EXPECT_EQ(auszug("kurz"), "kurz");
    // 61 characters exceed the default limit; 60 are kept and "…" is appended.
    EXPECT_EQ(auszug(std::string(61, 'a')), std::string(60, 'a') + "…");
    // The limit counts characters, not bytes: two umlauts kept, not two bytes.
    EXPECT_EQ(auszug("äöüß", 2), "äö…");
    // The invalid byte is replaced first. The result, 5 characters, is within the limit of 10, so
    // no "…" is appended.
    EXPECT_EQ(auszug("K\xfc"
                     "che",
                     10),
              "K\uFFFDche");
}

}  // namespace
}  // namespace kellvio

/*
 * Checks wavSchreiben and wavLesen together: a written buffer reads back unchanged, unknown chunks
 * are skipped, and each entry of a table of single corruptions of a valid file must be rejected.
 */
#include "wav.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kellvio {
namespace {

std::vector<std::uint8_t> beispiel() {
    // Five samples covering zero, plus and minus one and both int16 extremes, at 22 050 Hz.
    return wavSchreiben(std::vector<std::int16_t>{0, 1, -1, 32767, -32768}, 22'050);
}

void u32Setzen(std::vector<std::uint8_t>& d, std::size_t an, std::uint32_t wert) {
    // Writes `wert` little-endian, lowest byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) d[an + i] = static_cast<std::uint8_t>(wert >> (8 * i));
}

TEST(Wav, liestZurueckWasGeschriebenWurde) {
    auto klang = wavLesen(beispiel());
    ASSERT_TRUE(klang.ok()) << klang.fehler();
    EXPECT_EQ(klang.wert().rate, 22'050U);
    EXPECT_EQ(*klang.wert().proben, (std::vector<std::int16_t>{0, 1, -1, 32767, -32768}));
}

TEST(Wav, ueberspringtFremdeBloeckeSamtFuellbyte) {
    auto d = beispiel();
    // A "LIST" chunk of odd length (3 bytes + 1 padding byte) between fmt and data.
    std::vector<std::uint8_t> liste{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the written data chunk begins (the table below cuts there for "ohne data"
    // and patches its size at 40), so the insert lands between fmt and data.
    d.insert(d.begin() + 36, liste.begin(), liste.end());
    auto klang = wavLesen(d);
    ASSERT_TRUE(klang.ok()) << klang.fehler();
    EXPECT_EQ(klang.wert().proben->size(), 5U);
}

struct Kaputt {
    const char* was;
    void (*verderben)(std::vector<std::uint8_t>&);
};
void PrintTo(const Kaputt& k, std::ostream* aus) { *aus << k.was; }

class KaputteWav : public ::testing::TestWithParam<Kaputt> {};

// Each case damages a fresh copy of the valid file; "data zu lang" claims far more bytes than
// exist, so the reader must check sizes against the buffer.
TEST_P(KaputteWav, wirdAbgelehntOhneUeberDasEndeZuLesen) {
    auto d = beispiel();
    GetParam().verderben(d);
    EXPECT_FALSE(wavLesen(d).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, KaputteWav,
    ::testing::Values(
        Kaputt{"leer", [](auto& d) { d.clear(); }}, Kaputt{"kein RIFF", [](auto& d) { d[0] = 'X'; }},
        Kaputt{"kein WAVE", [](auto& d) { d[8] = 'X'; }}, Kaputt{"nicht PCM", [](auto& d) { d[20] = 3; }},
        Kaputt{"stereo", [](auto& d) { d[22] = 2; }}, Kaputt{"8 Bit", [](auto& d) { d[34] = 8; }},
        Kaputt{"Rate 0", [](auto& d) { u32Setzen(d, 24, 0); }},
        Kaputt{"data zu lang", [](auto& d) { u32Setzen(d, 40, 0xffff'fff0U); }},
        Kaputt{"fmt zu kurz", [](auto& d) { u32Setzen(d, 16, 8); }},
        Kaputt{"abgeschnitten", [](auto& d) { d.resize(40); }},
        Kaputt{"ohne data", [](auto& d) { d.resize(36); }},
        Kaputt{"data vor fmt", [](auto& d) { std::copy_n("data", 4, d.begin() + 12); }}));

}  // namespace
}  // namespace kellvio

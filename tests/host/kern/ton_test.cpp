/*
 * Checks the sounds that tonWav and tonProben build for every Ton against fixed expectations. A
 * value-parameterised suite checks each WAV file's 44-byte header and sizes, plus its peak, silent
 * tail and repeatable samples. A second suite measures, with a Goertzel filter over chosen time
 * windows, that the expected frequency outweighs a competing one. Further tests check that the
 * pauses really are silent and that tonFuerName maps names to tones.
 */
#include "ton.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace kellvio {
namespace {

// Reads a little-endian 32-bit field. The top byte is cast before the 24-bit shift so a byte of
// 0x80 or more cannot shift into the sign bit of a promoted int.
std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t an) {
    return d[an] | (d[an + 1] << 8) | (d[an + 2] << 16) | (static_cast<std::uint32_t>(d[an + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& d, std::size_t an) {
    return static_cast<std::uint16_t>(d[an] | (d[an + 1] << 8));
}
// Copies four raw bytes at the offset, such as the "RIFF" or "data" chunk tags.
std::string kennung(const std::vector<std::uint8_t>& d, std::size_t an) {
    return {reinterpret_cast<const char*>(d.data() + an), 4};
}

// One table row: file size is header plus data, so every row differs by 44, e.g. 335'204 -
// 335'160. Data size halved gives samples: 335'160 / 2 = 167'580 samples, 3.8 s at 44'100 Hz.
struct Datei {
    Ton ton;
    std::uint32_t dateiGroesse;
    std::uint32_t datenGroesse;
};

class TonDateien : public ::testing::TestWithParam<Datei> {};

TEST_P(TonDateien, habenGenauDenKopfUndDieGroessenDerTabelle) {
    auto wav = tonWav(GetParam().ton);
    // ASSERT stops the test on a wrong size, because the reads below index up to byte 43 and would
    // overrun a shorter buffer.
    ASSERT_EQ(wav.size(), GetParam().dateiGroesse);
    EXPECT_EQ(kennung(wav, 0), "RIFF");
    EXPECT_EQ(u32(wav, 4), wav.size() - 8);
    EXPECT_EQ(kennung(wav, 8), "WAVE");
    EXPECT_EQ(kennung(wav, 12), "fmt ");
    EXPECT_EQ(u32(wav, 16), 16U);
    EXPECT_EQ(u16(wav, 20), 1) << "PCM";
    EXPECT_EQ(u16(wav, 22), 1) << "mono";
    EXPECT_EQ(u32(wav, 24), 44'100U);
    // Byte rate is 44'100 frames x 2 bytes = 88'200.
    EXPECT_EQ(u32(wav, 28), 88'200U) << "bytes per second";
    EXPECT_EQ(u16(wav, 32), 2) << "bytes per frame";
    EXPECT_EQ(u16(wav, 34), 16) << "bits";
    EXPECT_EQ(kennung(wav, 36), "data");
    EXPECT_EQ(u32(wav, 40), GetParam().datenGroesse);
    // The data chunk must start right after the header and run to the end of the file.
    EXPECT_EQ(44 + u32(wav, 40), wav.size()) << "no other chunks";
}

TEST_P(TonDateien, habenDieSpitzeUndEinenExaktStillenSchluss) {
    const auto& eintrag = tonEintrag(GetParam().ton);
    auto proben = tonProben(GetParam().ton);
    int spitze = 0;
    // Peak is the largest absolute sample, taken as int so that -32'768 cannot overflow when
    // negated.
    for (auto p : proben) spitze = std::max(spitze, std::abs(static_cast<int>(p)));
    EXPECT_EQ(spitze, 31'128);
    for (std::size_t i = eintrag.stilleAb; i < proben.size(); ++i) ASSERT_EQ(proben[i], 0) << "sample " << i;
    // Needs stilleAb of at least 200. A sample 200 before the tail must still be nonzero, so the
    // tail cannot begin long before the sound ends.
    EXPECT_NE(proben[eintrag.stilleAb - 200], 0) << "the sound runs right up to its silent tail";
    EXPECT_EQ(proben, tonProben(GetParam().ton)) << "the same bytes on every build";
}

INSTANTIATE_TEST_SUITE_P(Alle, TonDateien,
                         ::testing::Values(Datei{Ton::Klassik, 335'204, 335'160},
                                           Datei{Ton::Dringend, 105'884, 105'840},
                                           Datei{Ton::Glocke, 153'512, 153'468},
                                           Datei{Ton::Sirene, 202'904, 202'860},
                                           Datei{Ton::Warnung, 101'472, 101'428}));

// Power of one frequency in a stretch of samples (Goertzel).
double leistung(const std::vector<std::int16_t>& proben, double von, double bis, double frequenz) {
    // Seconds become sample indices by truncation: 0.5 to 0.68 s gives samples 22'050 up to
    // 29'988.
    auto a = static_cast<std::size_t>(von * tonRate);
    auto b = static_cast<std::size_t>(bis * tonRate);
    double k = 2.0 * std::cos(2.0 * std::numbers::pi * frequenz / tonRate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = a; i < b; ++i) {
        double s = proben[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude at the frequency from the last two filter states. An all-zero window
    // leaves both states at 0 and yields exactly 0.0, which TonPausen relies on.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

struct Klangstelle {
    const char* was;
    Ton ton;
    double von, bis;  // seconds
    double frequenz;  // must dominate ...
    double gegen;     // ... this one by far
};

// Lets gtest name each parameter by its label instead of dumping the struct's bytes.
void PrintTo(const Klangstelle& s, std::ostream* aus) { *aus << s.was; }

class TonInhalt : public ::testing::TestWithParam<Klangstelle> {};

TEST_P(TonInhalt, klingtWieBeschrieben) {
    const auto& s = GetParam();
    auto proben = tonProben(s.ton);
    // The expected frequency must carry more than ten times the power of the competing one in the
    // same window.
    EXPECT_GT(leistung(proben, s.von, s.bis, s.frequenz), 10 * leistung(proben, s.von, s.bis, s.gegen));
}

INSTANTIATE_TEST_SUITE_P(Stellen, TonInhalt,
                         ::testing::Values(Klangstelle{"klassik ding", Ton::Klassik, 0.0, 0.6, 880, 700},
                                           Klangstelle{"klassik dong", Ton::Klassik, 0.6, 1.6, 700, 880},
                                           Klangstelle{"klassik zweites ding", Ton::Klassik, 1.6, 2.2, 880,
                                                       700},
                                           Klangstelle{"dringend piep", Ton::Dringend, 0.5, 0.68, 1400, 1000},
                                           Klangstelle{"glocke schlag", Ton::Glocke, 0.6, 1.2, 2090, 1500},
                                           Klangstelle{"sirene tief", Ton::Sirene, 0.99, 1.01, 900, 1400},
                                           Klangstelle{"sirene hoch", Ton::Sirene, 1.49, 1.51, 1400, 900},
                                           Klangstelle{"warnung hoch", Ton::Warnung, 0.0, 0.35, 440, 330},
                                           Klangstelle{"warnung tief", Ton::Warnung, 0.45, 0.95, 330, 440}));

TEST(TonPausen, liegenImRhythmus) {
    auto dringend = tonProben(Ton::Dringend);
    // 0.19 and 0.44 s lie between beeps; each 50 ms window must hold only zero samples.
    for (double pause : {0.19, 0.44}) {
        EXPECT_EQ(leistung(dringend, pause, pause + 0.05, 1400), 0.0) << "between the beeps at " << pause;
    }
    auto warnung = tonProben(Ton::Warnung);
    EXPECT_EQ(leistung(warnung, 0.352, 0.448, 440), 0.0);
}

TEST(TonNamen, geltenNurGenauSoGeschriebenSonstKlassik) {
    EXPECT_EQ(tonFuerName("dringend"), Ton::Dringend);
    EXPECT_EQ(tonFuerName("glocke"), Ton::Glocke);
    EXPECT_EQ(tonFuerName("sirene"), Ton::Sirene);
    EXPECT_EQ(tonFuerName("warnung"), Ton::Warnung);
    // Matching is exact and case-sensitive. Capitals, a trailing space, an empty or unknown name
    // all give Klassik, as does "klassik" itself.
    for (const char* name : {"klassik", "Dringend", "GLOCKE", "", "sirene ", "unbekannt"}) {
        EXPECT_EQ(tonFuerName(name), Ton::Klassik) << "„" << name << "“";
    }
}

}  // namespace
}  // namespace kellvio

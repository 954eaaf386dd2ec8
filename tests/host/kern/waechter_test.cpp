/*
 * Drives Waechter with a fake clock: the fixture hands it a lambda that reads `jetzt`, so each
 * test moves time by adding to that field and calls pruefen() itself, while the hooks given to
 * starten() count reloads and collect log lines.
 */
#include "waechter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kellvio {
namespace {

using namespace std::chrono_literals;

class WaechterUhr : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point jetzt{};
    int neuLaden = 0;
    std::vector<std::string> zeilen;
    Waechter waechter{[this] { return jetzt; }};

    void SetUp() override {
        // Only hooks; the test drives pruefen() itself instead of the 15-s thread.
        waechter.starten([this] { ++neuLaden; }, [this](const char* z) { zeilen.emplace_back(z); });
    }
};

TEST_F(WaechterUhr, ohneErstesLebenszeichenWirdNieNeuGeladen) {
    jetzt += 1h;
    EXPECT_FALSE(waechter.pruefen());
    EXPECT_EQ(neuLaden, 0);
}

// The limit is exclusive: 90 s after the last sign of life pruefen() still returns false, and 90 s
// plus 1 ms triggers one reload and one log line.
TEST_F(WaechterUhr, genauNeunzigSekundenFeuernNichtDarueberSchon) {
    waechter.lebenszeichen();
    jetzt += 90s;
    EXPECT_FALSE(waechter.pruefen());
    jetzt += 1ms;
    EXPECT_TRUE(waechter.pruefen());
    EXPECT_EQ(neuLaden, 1);
    EXPECT_EQ(zeilen, std::vector<std::string>{"Oberfläche reagiert nicht – wird neu geladen"});
}

TEST_F(WaechterUhr, nachDemNeuLadenWartetEsAufDasNaechsteLebenszeichen) {
    waechter.lebenszeichen();
    jetzt += 91s;
    ASSERT_TRUE(waechter.pruefen());
    jetzt += 10min;
    EXPECT_FALSE(waechter.pruefen()) << "a page that never speaks again is not reloaded again";
    waechter.lebenszeichen();
    jetzt += 60s;
    EXPECT_FALSE(waechter.pruefen());
    // 60 s + 31 s = 91 s since the new sign of life, just past the limit, so the second reload
    // comes.
    jetzt += 31s;
    EXPECT_TRUE(waechter.pruefen());
    EXPECT_EQ(neuLaden, 2);
}

TEST_F(WaechterUhr, regelmaessigeLebenszeichenHaltenIhnRuhig) {
    // 100 signs of life 10 s apart span 1000 s in total, yet no gap reaches the limit.
    for (int i = 0; i < 100; ++i) {
        waechter.lebenszeichen();
        jetzt += 10s;
        EXPECT_FALSE(waechter.pruefen());
    }
    EXPECT_EQ(neuLaden, 0);
}

}  // namespace
}  // namespace kellvio

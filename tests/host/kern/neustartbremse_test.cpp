#include "neustartbremse.hpp"

#include <gtest/gtest.h>

namespace kellvio {
namespace {

using namespace std::chrono_literals;

TEST(Neustartbremse, erstSofortDannImmerLaengerBisEineMinuteUndNachRuheWiederSofort) {
    Neustartbremse bremse;
    auto jetzt = std::chrono::steady_clock::time_point{} + 1h;
    std::vector<long> wartezeiten;
    for (int i = 0; i < 9; ++i) {
        auto warten = bremse.wartezeit(jetzt);
        wartezeiten.push_back(static_cast<long>(warten.count()));
        jetzt += warten + 2s;  // the reloaded page crashes again two seconds later
    }
    EXPECT_EQ(wartezeiten, (std::vector<long>{0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    jetzt += 61s;  // then it stays up for more than a minute
    EXPECT_EQ(bremse.wartezeit(jetzt), 0ms);
}

}  // namespace
}  // namespace kellvio

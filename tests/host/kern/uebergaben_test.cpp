#include "uebergaben.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace kellvio {
namespace {

using namespace std::chrono_literals;

// The quit waits for a hand-over in progress, and only for as long as it may.
TEST(Uebergaben, dasBeendenWartetAufLaufendeUebergabenUndNichtLaenger) {
    Uebergaben uebergaben;
    EXPECT_TRUE(uebergaben.abwarten(0ms));

    std::optional<Uebergaben::Marke> marke;
    marke.emplace(uebergaben);
    EXPECT_FALSE(uebergaben.abwarten(20ms)) << "a hand-over that does not end lets the quit go on";

    std::jthread druck([&] { marke.reset(); });
    EXPECT_TRUE(uebergaben.abwarten(10s));
}

}  // namespace
}  // namespace kellvio

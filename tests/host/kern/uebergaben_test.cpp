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

// After the door closes nothing new starts, and what was under way still holds the quit.
TEST(Uebergaben, nachDemSchliessenStartetNichtsNeuesUndLaufendesZaehltWeiter) {
    Uebergaben uebergaben;
    std::optional<Uebergaben::Marke> laufend;
    laufend.emplace(uebergaben);
    ASSERT_TRUE(laufend->zugelassen());

    uebergaben.schliessen();
    {
        Uebergaben::Marke spaet(uebergaben);
        EXPECT_FALSE(spaet.zugelassen());
    }
    EXPECT_FALSE(uebergaben.abwarten(0ms)) << "the refused one must not have ended the running one's count";
    laufend.reset();
    EXPECT_TRUE(uebergaben.abwarten(0ms));
    Uebergaben::Marke nochSpaeter(uebergaben);
    EXPECT_FALSE(nochSpaeter.zugelassen());
    EXPECT_TRUE(uebergaben.abwarten(0ms)) << "a refused hand-over is not waited for";
}

}  // namespace
}  // namespace kellvio

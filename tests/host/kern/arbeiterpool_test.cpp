/*
 * Checks how Arbeiterpool, built with two numbers, handles jobs that block: with {2, 16} a new job
 * still runs while six others hang, and with {1, 2} a third job waits until one of the two blocked
 * jobs ends.
 */
#include "arbeiterpool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>

namespace kellvio {
namespace {

using namespace std::chrono_literals;

// The six jobs all wait on the latch, so the seventh can only run if the pool has started more
// threads; count_down at the end lets the blocked jobs finish.
TEST(Arbeiterpool, einNeuerAuftragLaeuftSofortAuchWennAlleFaedenHaengen) {
    Arbeiterpool pool{2, 16};
    std::latch los{1};
    // Hung print jobs, health checks and a search: more than the threads started at first.
    for (int i = 0; i < 6; ++i) pool.einreihen([&los] { los.wait(); });
    std::promise<void> gelaufen;
    pool.einreihen([&gelaufen] { gelaufen.set_value(); });
    EXPECT_EQ(gelaufen.get_future().wait_for(10s), std::future_status::ready);
    los.count_down();
}

// Two blocked jobs fill the pool; the 200 ms timeout shows that the third job waits, and it runs
// once the latch is released.
TEST(Arbeiterpool, beiDerObergrenzeWartetEinAuftragBisEinFadenFreiWird) {
    Arbeiterpool pool{1, 2};
    std::latch los{1};
    for (int i = 0; i < 2; ++i) pool.einreihen([&los] { los.wait(); });
    std::promise<void> gelaufen;
    auto fertig = gelaufen.get_future();
    pool.einreihen([&gelaufen] { gelaufen.set_value(); });
    EXPECT_EQ(fertig.wait_for(200ms), std::future_status::timeout);
    los.count_down();
    EXPECT_EQ(fertig.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace kellvio

/*
 * Checks how a local date and second of day turn into UTC instants around offset changes. A fake
 * zone with two changes in 2027 stands in for the system's, so the results do not depend on the
 * machine.
 */
#include "schedule/local_zone.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "support/fake_zone.hpp"

namespace kolvo {
namespace {

using test::FakeZone;
using test::utcSeconds;

std::chrono::year_month_day ymd(int y, unsigned m, unsigned d) {
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// UTC+1; UTC+2 from 2027-03-28 01:00 UTC (02:00 local becomes 03:00);
// UTC+1 again from 2027-10-31 01:00 UTC (03:00 local becomes 02:00).
FakeZone centralEurope() {
    FakeZone zone(3600);
    zone.change(utcSeconds(2027, 3, 28, 1), 7200).change(utcSeconds(2027, 10, 31, 1), 3600);
    return zone;
}

TEST(LocalZone, ATimeOccursOnceNeverInASkippedHourAndTwiceInARepeatedOne) {
    const FakeZone zone = centralEurope();
    // 02:30 lies inside both the hour skipped in March and the one repeated in October.
    constexpr int kHalfPastTwo = 2 * 3600 + 1800;
    EXPECT_EQ(instantsAt(ymd(2027, 3, 21), kHalfPastTwo, zone),
              (std::vector<std::int64_t>{utcSeconds(2027, 3, 21, 1, 30)}));
    EXPECT_EQ(instantsAt(ymd(2027, 3, 28), kHalfPastTwo, zone), (std::vector<std::int64_t>{}));
    // At UTC+2 the first 02:30 is 00:30 UTC, before the change at 01:00; at UTC+1 the second is
    // 01:30 UTC. The earlier instant comes first.
    EXPECT_EQ(instantsAt(ymd(2027, 10, 31), kHalfPastTwo, zone),
              (std::vector<std::int64_t>{utcSeconds(2027, 10, 31, 0, 30),
                                         utcSeconds(2027, 10, 31, 1, 30)}));
}

TEST(LocalZone, TheOffsetIsSteadyOnlyAwayFromAChange) {
    const FakeZone zone = centralEurope();
    EXPECT_EQ(utcOffsetAt(zone, utcSeconds(2027, 1, 1)), 3600);
    EXPECT_EQ(utcOffsetAt(zone, utcSeconds(2027, 7, 1)), 7200);
    EXPECT_TRUE(steadyOffsetAround(ymd(2027, 7, 1), zone));
    EXPECT_FALSE(steadyOffsetAround(ymd(2027, 3, 28), zone));
    EXPECT_FALSE(steadyOffsetAround(ymd(2027, 10, 31), zone));
}

}  // namespace
}  // namespace kolvo

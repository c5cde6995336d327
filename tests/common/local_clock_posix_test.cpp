// The local clock follows a change of zone made while the program runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/local_clock.hpp"
#include "support/scoped_time_zone_posix.hpp"

namespace kolvo {
namespace {

// The zone's offset from UTC at one reading, in seconds east.
std::int64_t offsetOf(const LocalTime& now) {
    return now.fields.tm_gmtoff;
}

TEST(LocalClockZone, ReadsTheZoneAgainAtEveryReadingWithoutARestart) {
    const test::ScopedTimeZone start("UTC0");
    EXPECT_EQ(offsetOf(localTimeNow()), 0);
    // Changed the way a system change reaches the process: no tzset() here;
    // the scoped setting puts the old zone back when the test ends.
    struct Case {
        const char* zone;
        std::int64_t offset;
    };
    for (const Case& c :
         {Case{"<+05>-5", 5 * 3600}, Case{"<-0330>3:30", -(3 * 3600 + 1800)}, Case{"UTC0", 0}}) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        const LocalTime now = localTimeNow();
        EXPECT_EQ(offsetOf(now), c.offset);
        // The fields are that zone's time of the same instant.
        const std::int64_t local =
            now.fields.tm_hour * 3600LL + now.fields.tm_min * 60LL + now.fields.tm_sec;
        const std::int64_t expected = ((now.epochSeconds + c.offset) % 86'400 + 86'400) % 86'400;
        EXPECT_EQ(local, expected);
        // Later conversions take the same zone.
        EXPECT_EQ(localFieldsAt(now.epochSeconds).tm_gmtoff, c.offset);
    }
}

}  // namespace
}  // namespace kolvo

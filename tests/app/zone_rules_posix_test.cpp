// The zone rules the schedule tests run on agree with the system's zone
// database, at every hour of the simulated year and around each change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/fake_schedule_clock.hpp"
#include "support/scoped_time_zone_posix.hpp"
#include "support/zone_rules.hpp"

namespace kolvo {
namespace {

TEST(ZoneRules, AgreeWithTheSystemZoneDatabase) {
    for (const test::ZoneRules& zone : test::realZoneRules()) {
        // localtime_r below converts in the process's time zone, so this object has to outlive the
        // zone's last comparison.
        const test::ScopedTimeZone environment(zone.name);
        std::vector<std::int64_t> instants;
        // The bounds are UTC: in New York the first five instants still read 31 December 2024,
        // which tests the turn of the year too.
        for (std::int64_t t = test::utcSeconds(2025, 1, 1, 0, 0, 0);
             t < test::utcSeconds(2026, 1, 1, 0, 0, 0); t += 3600) {
            instants.push_back(t);
        }
        for (const std::int64_t change : zone.changesIn(2025)) {
            // The last second before the change, the change itself and half an hour after: in
            // Berlin's spring 01:59:59, 03:00:00 and 03:30:00.
            instants.insert(instants.end(), {change - 1, change, change + 1800});
        }
        // Without this, a zone whose changes went unlisted would skip the instants around them
        // unnoticed.
        ASSERT_EQ(zone.changesIn(2025).size(),
                  zone.daylightOffset != zone.standardOffset ? 2u : 0u);
        for (const std::int64_t t : instants) {
            const time_t seconds = static_cast<time_t>(t);
            std::tm system{};
            ASSERT_NE(localtime_r(&seconds, &system), nullptr);
            const std::tm ours = zone.fieldsAt(t);
            // ASSERT ends the test at the first difference, so one wrong offset doesn't report
            // thousands of hours.
            ASSERT_EQ(ours.tm_year, system.tm_year) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_yday, system.tm_yday) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_mon, system.tm_mon) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_mday, system.tm_mday) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_wday, system.tm_wday) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_hour, system.tm_hour) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_min, system.tm_min) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_sec, system.tm_sec) << zone.name << " " << t;
            // In the repeated autumn hour only this flag tells the two passes apart.
            ASSERT_EQ(ours.tm_isdst, system.tm_isdst) << zone.name << " " << t;
        }
    }
}

}  // namespace
}  // namespace kolvo

// The plan and the daylight-saving findings in real zones of the system's zone
// database, read through the same local-time call as the schedule's clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "findings/findings.hpp"
#include "schedule/calendar.hpp"
#include "schedule/plan.hpp"
#include "support/fake_zone.hpp"
#include "support/scoped_time_zone_posix.hpp"

namespace kolvo {
namespace {

using test::utcSeconds;

struct ZoneCase {
    const char* zone;
    std::string time;        // the one horn time, every day
    std::int64_t now;        // a day before the change
    std::string nextTwo;     // the next two horns
    std::string changeDate;  // the weekday and date of the change
    std::string kind;        // "skips" or "repeats"
};

TEST(PlanInARealZone, FollowsTheZonesDaylightSavingChanges) {
    const std::vector<ZoneCase> cases = {
        // Berlin at 13:00 CET: Sunday 02:00 becomes 03:00.
        {"Europe/Berlin", "02:30:00", utcSeconds(2027, 3, 27, 12),
         "2027-03-29 02:30:00 in 1 d 12 h 30 min|2027-03-30 02:30:00 in 2 d 12 h 30 min",
         "Sunday 2027-03-28", "skips"},
        // Berlin at 14:00 CEST: Sunday 03:00 becomes 02:00 again.
        {"Europe/Berlin", "02:30:00", utcSeconds(2027, 10, 30, 12),
         "2027-10-31 02:30:00 in 12 h 30 min|2027-10-31 02:30:00 in 13 h 30 min",
         "Sunday 2027-10-31", "repeats"},
        // New York at 07:00 EST: Sunday 02:00 becomes 03:00.
        {"America/New_York", "02:30:00", utcSeconds(2027, 3, 13, 12),
         "2027-03-15 02:30:00 in 1 d 18 h 30 min|2027-03-16 02:30:00 in 2 d 18 h 30 min",
         "Sunday 2027-03-14", "skips"},
        // New York at 08:00 EDT: Sunday 02:00 becomes 01:00 again.
        {"America/New_York", "01:30:00", utcSeconds(2027, 11, 6, 12),
         "2027-11-07 01:30:00 in 17 h 30 min|2027-11-07 01:30:00 in 18 h 30 min",
         "Sunday 2027-11-07", "repeats"},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.changeDate);
        const test::ScopedTimeZone inZone(c.zone);
        config conf;
        conf.Horn = {{"url", "http://h/x"}, {"username", "u"}, {"password", "p"}};
        conf.Times = {c.time};
        conf.Days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        PlanRequest request;
        request.now = c.now;
        request.count = 2;
        std::string next;
        for (const PlannedHorn& h : planHorns(timetableOf(conf), machineZone(), request).horns) {
            next += (next.empty() ? "" : "|") + isoDateText(h.date) + " " +
                    secondOfDayText(h.secondOfDay) + " " + untilText(h.at - c.now);
        }
        EXPECT_EQ(next, c.nextTwo);

        const HornDays days(conf);
        const std::vector<Finding> findings =
            collectFindings({conf, {"horn", "times", "days"}, machineZone(), c.now, days});
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings.front().message,
                  "Time falls in an hour the clock " + c.kind + ": \"" + c.time + "\"");
        EXPECT_EQ(findings.front().arguments.at(0).key, "Date");
        EXPECT_EQ(valueText(findings.front().arguments.at(0).value), c.changeDate);
    }
}

}  // namespace
}  // namespace kolvo

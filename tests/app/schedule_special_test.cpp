// Special days in the schedule loop, on the fake clock with UTC as local time:
// the day's own times in place of `times`, whatever the weekday; holidays first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/schedule_run.hpp"

namespace kolvo {
namespace {

using test::kNs;
using List = std::vector<std::string>;

constexpr std::int64_t kDay = 86400;

// Times 08:00:00 and 12:00:00 on Monday to Friday, with the given special entries and holidays.
config school(std::vector<SpecialEntry> special, List holidays = {}) {
    config conf;
    conf.Days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    conf.Times = {"08:00:00", "12:00:00"};
    conf.Special = std::move(special);
    if (!holidays.empty()) {
        conf.Holidays = std::move(holidays);
    }
    return conf;
}

test::ScheduleRun runSchool(std::vector<SpecialEntry> special, std::int64_t start,
                            std::int64_t seconds, List holidays = {}) {
    return test::runScheduleOver(school(std::move(special), std::move(holidays)), start, seconds);
}

std::int64_t at(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    return test::utcSeconds(y, m, d, hh, mm, ss);
}

TEST(ScheduleSpecialDays, ASpecialWeekdaySoundsItsOwnTimesAndNoneOfTheOthers) {
    // Thursday 2027-01-28 to Saturday 2027-01-30; the Friday is special.
    const test::ScheduleRun run =
        runSchool({{List{"2027-01-29"}, List{"10:00:00", "08:30:00"}}}, at(2027, 1, 28), 3 * kDay);
    EXPECT_EQ(run.sounded, (List{"2027-01-28 08:00:00", "2027-01-28 12:00:00",
                                 "2027-01-29 08:30:00", "2027-01-29 10:00:00"}));
    EXPECT_EQ(run.lines,
              (List{"INFO  Special day: the horn follows its own times today "
                    "Date: 2027-01-29 Special: 2027-01-29 Times: [10:00:00 08:30:00]\n"}));
}

TEST(ScheduleSpecialDays, ASpecialSaturdaySoundsThoughDaysNamesNoSaturday) {
    const test::ScheduleRun run =
        runSchool({{List{"2027-01-30"}, List{"09:00:00"}}}, at(2027, 1, 30), 2 * kDay);
    EXPECT_EQ(run.sounded, (List{"2027-01-30 09:00:00"}));
}

TEST(ScheduleSpecialDays, ARangeAcrossAMonthEndAndAYearlyDate) {
    // Friday 2027-02-26 to Tuesday 2027-03-02: the exam range covers the Friday
    // to the Monday, a yearly silent date the Tuesday.
    const test::ScheduleRun run =
        runSchool({{List{"2027-02-26..2027-03-01"}, List{"08:30:00"}}, {List{"--03-02"}, List{}}},
                  at(2027, 2, 26), 5 * kDay);
    EXPECT_EQ(run.sounded, (List{"2027-02-26 08:30:00", "2027-02-27 08:30:00",
                                 "2027-02-28 08:30:00", "2027-03-01 08:30:00"}));
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[4],
              "INFO  Special day: the horn stays silent today Date: 2027-03-02 "
              "Special: --03-02\n");
}

TEST(ScheduleSpecialDays, AHolidayWinsOverASpecialDay) {
    const test::ScheduleRun run =
        runSchool({{List{"2027-12-24"}, List{"09:00:00"}}}, at(2027, 12, 24), kDay - 10,
                  {"2027-12-24..2027-12-31"});
    EXPECT_TRUE(run.sounded.empty());
    EXPECT_EQ(run.lines, (List{"INFO  Holiday: the horn stays silent today Date: 2027-12-24 "
                               "Holiday: 2027-12-24..2027-12-31\n"}));
}

TEST(ScheduleSpecialDays, ASpecialDayStartsAtMidnightWhileRunning) {
    // Thursday 23:59:58 into the special Friday: its line comes at the first
    // pass of the day; its 00:00:01 sounds, the Thursday's time at 23:59:59 too.
    const test::ScheduleRun run = runSchool({{List{"2027-01-29"}, List{"00:00:01", "00:00:00"}},
                                             {List{"2027-01-28"}, List{"23:59:59"}}},
                                            at(2027, 1, 28, 23, 59, 58), 5);
    EXPECT_EQ(run.sounded,
              (List{"2027-01-28 23:59:59", "2027-01-29 00:00:00", "2027-01-29 00:00:01"}));
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_NE(run.lines[0].find("Date: 2027-01-28"), std::string::npos);
    EXPECT_NE(run.lines[1].find("Date: 2027-01-29"), std::string::npos);
}

TEST(ScheduleSpecialDays, StartingOnASpecialDaySaysSoAtOnceAndOnlyOnce) {
    const test::ScheduleRun run =
        runSchool({{List{"2027-01-29"}, List{"12:00:05"}}}, at(2027, 1, 29, 12, 0, 0), 10);
    EXPECT_EQ(run.sounded, (List{"2027-01-29 12:00:05"}));
    EXPECT_EQ(run.lines.size(), 1u);
}

TEST(ScheduleSpecialDays, MissedTimesOnASpecialDayAreItsOwn) {
    // Friday 07:00 to the Monday after, the clock jumping two days at once: the
    // special Friday's times are missed, the silent Saturday has none.
    config conf;
    conf.Days = {"Friday", "Monday"};
    conf.Times = {"08:00:00"};
    conf.Special = std::vector<SpecialEntry>{{List{"2027-01-29"}, List{"09:00:00", "09:30:00"}},
                                             {List{"2027-01-30"}, List{}}};
    const test::ScheduleRun run =
        test::runScheduleOver(conf, at(2027, 1, 29, 7), 2, [](test::FakeScheduleClock& clock) {
            clock.onSleep = [&clock, jumped = false](std::int64_t requested) mutable {
                if (!jumped) {
                    jumped = true;
                    clock.wall += 3 * kDay * kNs;  // to Monday 07:00:01
                }
                return requested;
            };
        });
    List missed;
    for (const std::string& line : run.lines) {
        if (line.find("Missed") != std::string::npos) {
            missed.push_back(line);
        }
    }
    const std::string cause =
        " Cause: the system clock was set forward or the machine was asleep\n";
    EXPECT_EQ(missed,
              (List{"ERROR Missed horn time Day: Friday Date: 2027-01-29 Special: 2027-01-29 "
                    "Time: 09:00:00" +
                        cause,
                    "ERROR Missed horn time Day: Friday Date: 2027-01-29 Special: 2027-01-29 "
                    "Time: 09:30:00" +
                        cause}));
}

}  // namespace
}  // namespace kolvo

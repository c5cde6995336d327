// The plan on a fake clock: the next horn instants across midnight, across the
// end of a week, around changes of the zone's offset, and how far away they are.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "schedule/calendar.hpp"
#include "schedule/plan.hpp"
#include "support/fake_zone.hpp"

namespace kolvo {
namespace {

using test::FakeZone;
using test::utcSeconds;

// The lists are taken by value and moved in, so a test can pass brace lists directly. Holidays and
// Special stay as a default config has them; the tests that need them set them on a config of
// their own.
config confOf(std::vector<std::string> times, std::vector<std::string> days) {
    config conf;
    conf.Times = std::move(times);
    conf.Days = std::move(days);
    return conf;
}

// Going through timetableOf lets the code under test do the filtering: a text such as "8:00" or
// "monday" adds nothing to the table, which the tests on empty plans rely on.
Timetable tableOf(std::vector<std::string> times, std::vector<std::string> days) {
    return timetableOf(confOf(std::move(times), std::move(days)));
}

// "Wednesday 2026-12-16 00:00:10 in 40 s", one line per planned horn.
std::vector<std::string> shown(const std::vector<PlannedHorn>& plan, std::int64_t now) {
    // The given now has to be the instant the plan was made for, because the distance is h.at -
    // now. Date and time of day come from the plan's own fields, so a plan whose local time and
    // instant disagree shows up in the text.
    std::vector<std::string> lines;
    for (const PlannedHorn& h : plan) {
        std::string line = weekdayDateText(h.date) + " " + secondOfDayText(h.secondOfDay) + " " +
                           untilText(h.at - now);
        // One request is the plain case and goes unmarked; " x2" says that two requests fall on
        // this same instant.
        if (h.requests != 1) {
            line += " x" + std::to_string(h.requests);
        }
        // Marks a horn in an hour that the clock runs through twice, which tells two lines with
        // the same date and time from a plain duplicate.
        if (h.repeatedHour) {
            line += " repeated";
        }
        lines.push_back(line);
    }
    return lines;
}

// Plans from a Timetable and keeps just the horns. Tests that also look at the silenced dates need
// the whole Plan and go through planWithHolidays or call planHorns themselves.
std::vector<std::string> planned(const Timetable& table, const LocalZone& zone, std::int64_t now,
                                 std::size_t count) {
    PlanRequest request;
    request.now = now;
    request.count = count;
    return shown(planHorns(table, zone, request).horns, now);
}

// The times are given out of order, and the plan must still come out by instant. 23:59:10 passed
// 20 s ago on Tuesday, so it first appears on Wednesday, 86380 s away, which is 23 h 59 min with
// the odd 40 s dropped. Wednesday's 23:59:50 is 86420 s away and shows as 1 d.
TEST(Plan, RunsAcrossMidnightIntoTheNextDay) {
    // Tuesday 2026-12-15 23:59:30 UTC.
    const std::int64_t now = utcSeconds(2026, 12, 15, 23, 59, 30);
    const Timetable table = tableOf({"23:59:50", "00:00:10", "23:59:10"}, {"Tuesday", "Wednesday"});
    EXPECT_EQ(planned(table, FakeZone(), now, 4),
              (std::vector<std::string>{
                  "Tuesday 2026-12-15 23:59:50 in 20 s",
                  "Wednesday 2026-12-16 00:00:10 in 40 s",
                  "Wednesday 2026-12-16 23:59:10 in 23 h 59 min",
                  "Wednesday 2026-12-16 23:59:50 in 1 d",
              }));
}

// In UTC it is already Sunday 03:00, so the weekday has to be taken from the local date.
// Saturday's 21:00 passed an hour ago and returns a week later, 6 d 23 h from now, after Sunday
// and Monday have had their turn.
TEST(Plan, RunsAcrossTheEndOfTheWeek) {
    // Saturday 2026-12-19 22:00 local in a zone at UTC-5.
    const FakeZone zone(-5 * 3600);
    const std::int64_t now = utcSeconds(2026, 12, 20, 3);
    const Timetable table = tableOf({"21:00:00"}, {"Saturday", "Sunday", "Monday"});
    EXPECT_EQ(planned(table, zone, now, 4), (std::vector<std::string>{
                                                "Sunday 2026-12-20 21:00:00 in 23 h",
                                                "Monday 2026-12-21 21:00:00 in 1 d 23 h",
                                                "Saturday 2026-12-26 21:00:00 in 6 d 23 h",
                                                "Sunday 2026-12-27 21:00:00 in 7 d 23 h",
                                            }));
}

// Requests are the matching time entries multiplied by the matching day entries. On Wednesday
// 08:00:01 counts 1 x 2 = 2, because "8:00:01" matches nothing. On Monday 08:00:00 counts 2 x 1 =
// 2 and 08:00:01 counts 1. Wednesday's 08:00:00 is exactly now and is left out.
TEST(Plan, ATimeNowOrPastIsNotPlannedAndRepeatsCountAsRequests) {
    const std::int64_t now = utcSeconds(2026, 12, 16, 8);  // Wednesday 08:00:00
    const Timetable table = tableOf({"08:00:00", "08:00:00", "8:00:01", "08:00:01"},
                                    {"Wednesday", "Wednesday", "Monday"});
    EXPECT_EQ(planned(table, FakeZone(), now, 3), (std::vector<std::string>{
                                                      "Wednesday 2026-12-16 08:00:01 in 1 s x2",
                                                      "Monday 2026-12-21 08:00:00 in 5 d x2",
                                                      "Monday 2026-12-21 08:00:01 in 5 d",
                                                  }));
}

TEST(Plan, AroundAChangeOfOffsetAnHourIsSkippedOrServedTwice) {
    // UTC+1; UTC+2 from 2027-03-28 01:00 UTC (02:00 local becomes 03:00);
    // UTC+1 again from 2027-10-31 01:00 UTC (03:00 local becomes 02:00).
    FakeZone zone(3600);
    // A change is given as the UTC instant at which it takes effect and the offset in seconds that
    // holds from then on; 3600 is the offset before the first one.
    zone.change(utcSeconds(2027, 3, 28, 1), 7200).change(utcSeconds(2027, 10, 31, 1), 3600);
    const Timetable table = tableOf({"02:30:00", "03:30:00"}, {"Sunday"});

    const std::int64_t spring = utcSeconds(2027, 3, 27, 12);  // Saturday 13:00 local
    // 02:30 does not exist on 28 March, so that day has one horn: 03:30 at UTC+2 is 01:30 UTC, 13
    // h 30 min after noon UTC the day before. A week later both times are back.
    EXPECT_EQ(planned(table, zone, spring, 3), (std::vector<std::string>{
                                                   "Sunday 2027-03-28 03:30:00 in 13 h 30 min",
                                                   "Sunday 2027-04-04 02:30:00 in 7 d 12 h 30 min",
                                                   "Sunday 2027-04-04 03:30:00 in 7 d 13 h 30 min",
                                               }));

    const std::int64_t autumn = utcSeconds(2027, 10, 30, 12);  // Saturday 14:00 local
    // 02:30 comes first at UTC+2, which is 00:30 UTC, and again at UTC+1, which is 01:30 UTC. Both
    // are planned an hour apart and both are marked as repeated; 03:30 happens once and carries no
    // mark.
    EXPECT_EQ(planned(table, zone, autumn, 3),
              (std::vector<std::string>{
                  "Sunday 2027-10-31 02:30:00 in 12 h 30 min repeated",
                  "Sunday 2027-10-31 02:30:00 in 13 h 30 min repeated",
                  "Sunday 2027-10-31 03:30:00 in 14 h 30 min",
              }));
}

// "Friday 2026-12-18 holiday 2026-12-18", one line per silenced date.
std::vector<std::string> silencedShown(const Plan& plan) {
    // The cause already holds its kind and the text of the entry, such as "holiday --01-11", so it
    // is appended as it stands.
    std::vector<std::string> lines;
    for (const SilencedDate& s : plan.silenced) {
        lines.push_back(weekdayDateText(s.date) + " " + s.cause);
    }
    return lines;
}

// The plan of a file with `times`, `days` and `holidays`.
Plan planWithHolidays(const config& timetable, std::vector<std::string> holidays, std::int64_t now,
                      std::size_t count) {
    // Works on a copy, so one config can serve several calls with different holidays. The plan is
    // made from HornDays rather than a Timetable, which brings the holidays into it.
    config conf = timetable;
    conf.Holidays = std::move(holidays);
    PlanRequest request;
    request.now = now;
    request.count = count;
    return planHorns(HornDays(conf), FakeZone(), request);
}

TEST(Plan, HolidaysSkipTheirDatesAndEachRunIsNamedOnce) {
    // Wednesday 2026-12-16 05:00; horns on Monday, Wednesday and Friday.
    const std::int64_t now = utcSeconds(2026, 12, 16, 5);
    const config table = confOf({"08:00:00"}, {"Monday", "Wednesday", "Friday"});
    const std::vector<std::string> holidays = {"2026-12-18", "2026-12-23..2027-01-06", "--01-11",
                                               "2026-12-25"};
    // The fourth horn lies behind three silent stretches, so the search must run on past them
    // until the count is filled. "--01-11" names no year and falls on Monday 2027-01-11 here,
    // which moves the last horn to Wednesday the 13th.
    const Plan plan = planWithHolidays(table, holidays, now, 4);
    EXPECT_EQ(shown(plan.horns, now), (std::vector<std::string>{
                                          "Wednesday 2026-12-16 08:00:00 in 3 h",
                                          "Monday 2026-12-21 08:00:00 in 5 d 3 h",
                                          "Friday 2027-01-08 08:00:00 in 23 d 3 h",
                                          "Wednesday 2027-01-13 08:00:00 in 28 d 3 h",
                                      }));
    // The range's six further horn days are one entry; 2026-12-25 lies inside it
    // and the range, listed first, is the one named.
    EXPECT_EQ(silencedShown(plan), (std::vector<std::string>{
                                       "Friday 2026-12-18 holiday 2026-12-18",
                                       "Wednesday 2026-12-23 holiday 2026-12-23..2027-01-06",
                                       "Monday 2027-01-11 holiday --01-11",
                                   }));
    // Silenced dates after the last planned horn are not part of the plan.
    EXPECT_EQ(silencedShown(planWithHolidays(table, holidays, now, 3)),
              (std::vector<std::string>{
                  "Friday 2026-12-18 holiday 2026-12-18",
                  "Wednesday 2026-12-23 holiday 2026-12-23..2027-01-06",
              }));
}

TEST(Plan, TodayIsNamedSilentOnlyWhileAHornTimeIsStillToCome) {
    const config table = confOf({"08:00:00"}, {"Wednesday", "Thursday"});
    const std::vector<std::string> today = {"2026-12-16"};
    // At 07:59:59 the holiday still takes away the horn of 08:00:00. At 08:00:00 that time is no
    // longer ahead, by the same rule that keeps a horn at now out of the plan, so there is nothing
    // left to silence today.
    EXPECT_EQ(silencedShown(planWithHolidays(table, today, utcSeconds(2026, 12, 16, 7, 59, 59), 1)),
              (std::vector<std::string>{"Wednesday 2026-12-16 holiday 2026-12-16"}));
    EXPECT_TRUE(planWithHolidays(table, today, utcSeconds(2026, 12, 16, 8), 1).silenced.empty());
    // Two entries on two dates in a row are two entries of the plan.
    EXPECT_EQ(silencedShown(planWithHolidays(table, {"2026-12-16", "2026-12-17"},
                                             utcSeconds(2026, 12, 16, 5), 1)),
              (std::vector<std::string>{
                  "Wednesday 2026-12-16 holiday 2026-12-16",
                  "Thursday 2026-12-17 holiday 2026-12-17",
              }));
}

TEST(Plan, SpecialDaysBringTheirOwnTimesAndSilentOnesAreNamed) {
    // Wednesday 2026-12-16 05:00; horns at 08:00:00 on Monday and Wednesday.
    const std::int64_t now = utcSeconds(2026, 12, 16, 5);
    config conf;
    conf.Times = {"08:00:00"};
    conf.Days = {"Monday", "Wednesday"};
    conf.Holidays = std::vector<std::string>{"2026-12-23"};
    // A special entry pairs its dates with its times. An empty list of times makes its dates
    // silent, and the times may be unsorted or repeated, as in the first entry.
    conf.Special = std::vector<SpecialEntry>{
        {std::vector<std::string>{"2026-12-16", "2026-12-19"},
         std::vector<std::string>{"10:00:00", "09:00:00", "09:00:00"}},
        {std::vector<std::string>{"2026-12-21", "2026-12-22"}, std::vector<std::string>{}},
        {std::vector<std::string>{"2026-12-23"}, std::vector<std::string>{"07:00:00"}},
    };
    PlanRequest request;
    request.now = now;
    request.count = 4;
    const Plan plan = planHorns(HornDays(conf), FakeZone(), request);
    std::vector<std::string> horns = shown(plan.horns, now);
    for (std::size_t i = 0; i < horns.size(); ++i) {
        // shown does not print the special flag, so it is added here; horns and plan.horns have
        // the same order and length, which lets one index serve both.
        horns[i] += plan.horns[i].special ? " special" : "";
    }
    // Today's own times replace 08:00:00; a Saturday sounds; a repeated time is two requests.
    EXPECT_EQ(horns, (std::vector<std::string>{
                         "Wednesday 2026-12-16 09:00:00 in 4 h x2 special",
                         "Wednesday 2026-12-16 10:00:00 in 5 h special",
                         "Saturday 2026-12-19 09:00:00 in 3 d 4 h x2 special",
                         "Saturday 2026-12-19 10:00:00 in 3 d 5 h special",
                     }));
    // The fourth horn is on Saturday the 19th, so the plan ends before the silent Monday is
    // reached.
    EXPECT_TRUE(plan.silenced.empty());
    // Further on: the silent Monday is named (the Tuesday has no horn to
    // silence), the holiday wins over the special Wednesday.
    request.count = 5;
    const Plan later = planHorns(HornDays(conf), FakeZone(), request);
    EXPECT_EQ(shown(later.horns, now).back(), "Monday 2026-12-28 08:00:00 in 12 d 3 h");
    // The cause names the one date that matched, "2026-12-21", and not the whole list of its
    // entry.
    EXPECT_EQ(silencedShown(later), (std::vector<std::string>{
                                        "Monday 2026-12-21 special 2026-12-21",
                                        "Wednesday 2026-12-23 holiday 2026-12-23",
                                    }));
}

TEST(Plan, TheComingYearHoldsAHornOnlyAheadOfNowAndWithin366Days) {
    using List = std::vector<std::string>;
    const FakeZone zone;
    // HornDays is built anew on each call, so the changes made to conf between the checks below
    // take effect.
    const auto next = [&](const config& conf, std::int64_t now) {
        return nextHornInComingYear(HornDays(conf), zone, now);
    };
    config conf;
    conf.Times = {"08:00:00"};
    conf.Days = {"Mon"};  // names no weekday
    EXPECT_FALSE(next(conf, utcSeconds(2027, 1, 1)));
    conf.Special = std::vector<SpecialEntry>{{List{"2027-12-31"}, List{"09:00:00"}}};
    // The weekday list matches nothing here, so the horn comes from the special day alone, 364
    // days and 9 hours ahead.
    EXPECT_EQ(next(conf, utcSeconds(2027, 1, 1)), utcSeconds(2027, 12, 31, 9));
    // 366 days from 2026-12-30 09:00:00 reach 2027-12-31 09:00:00 and no further.
    EXPECT_TRUE(next(conf, utcSeconds(2026, 12, 30, 9)));
    // One second earlier the same horn is 366 days and 1 s away, just outside the limit, which
    // itself still counts.
    EXPECT_FALSE(next(conf, utcSeconds(2026, 12, 30, 8, 59, 59)));
    // A holiday on that date silences it again; so does a past time.
    conf.Holidays = List{"--12-31"};
    EXPECT_FALSE(next(conf, utcSeconds(2027, 1, 1)));
    conf.Holidays.reset();
    EXPECT_FALSE(next(conf, utcSeconds(2027, 12, 31, 9)));
    // Silent special days alone never sound; the timetable sounds past them.
    conf.Days = {"Friday"};
    // The first Friday after this range is 2028-01-07. Its 08:00:00 is 371 days and 8 hours from
    // 2027-01-01, too far, but 362 days and 8 hours from 2027-01-10, which is near enough.
    conf.Special = std::vector<SpecialEntry>{{List{"2027-01-01..2028-01-06"}, List{}}};
    EXPECT_FALSE(next(conf, utcSeconds(2027, 1, 1)));
    EXPECT_EQ(next(conf, utcSeconds(2027, 1, 10)), utcSeconds(2028, 1, 7, 8));
    // Today's time already past does not count: holidays from tomorrow for a
    // year leave the next horn 385 days away (Friday 2028-01-07).
    conf.Special.reset();
    conf.Holidays = List{"2026-12-18..2027-12-31"};
    EXPECT_FALSE(next(conf, utcSeconds(2026, 12, 17, 17, 19)));  // a Thursday
    // With Thursday, 08:00:00 today passed at 17:19, and the next one outside the holidays is
    // 2028-01-06, again beyond 366 days. At 07:59 today's horn is still a minute ahead and is
    // found.
    conf.Days = {"Thursday"};
    EXPECT_FALSE(next(conf, utcSeconds(2026, 12, 17, 17, 19)));
    EXPECT_EQ(next(conf, utcSeconds(2026, 12, 17, 7, 59)), utcSeconds(2026, 12, 17, 8));
}

TEST(Plan, NothingIsPlannedForNoEntriesOrACountOfZero) {
    const std::int64_t now = utcSeconds(2026, 12, 16, 5);
    // Each of these four lacks one thing a plan needs: a time, a time in the eight-character form,
    // a weekday in its exact case, or a count above zero.
    EXPECT_TRUE(planned(tableOf({}, {"Monday"}), FakeZone(), now, 10).empty());
    EXPECT_TRUE(planned(tableOf({"8:00"}, {"Monday"}), FakeZone(), now, 10).empty());
    EXPECT_TRUE(planned(tableOf({"08:00:00"}, {"monday"}), FakeZone(), now, 10).empty());
    EXPECT_TRUE(planned(tableOf({"08:00:00"}, {"Monday"}), FakeZone(), now, 0).empty());
    // One horn a week makes 1000 horns span more than 19 years, so planHorns is not held to the
    // year that bounds nextHornInComingYear.
    EXPECT_EQ(planned(tableOf({"08:00:00"}, {"Monday"}), FakeZone(), now, 1000).size(), 1000u);
}

// Rounds down and leaves out units that are zero: 86400 + 300 s gives "1 d 5 min" without hours.
// Seconds appear below one minute alone, so 119 s is "1 min".
TEST(Plan, HowFarAwayIsShownInWholeUnits) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "in 0 s"},
        {59, "in 59 s"},
        {60, "in 1 min"},
        {119, "in 1 min"},
        {3600, "in 1 h"},
        {2 * 3600 + 14 * 60 + 59, "in 2 h 14 min"},
        {86400, "in 1 d"},
        {86400 + 5 * 60, "in 1 d 5 min"},
        {6 * 86400 + 23 * 3600 + 59 * 60 + 59, "in 6 d 23 h 59 min"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(untilText(seconds), text) << seconds;
    }
}

}  // namespace
}  // namespace kolvo

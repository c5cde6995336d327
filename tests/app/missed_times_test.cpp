/*
 * Checks which timetable moments fall strictly between two passes of the loop, and which cause is
 * given for the gap. Gaps are written as local seconds; missedTimes answers with a total of all
 * the moments and a list cut off at the limit passed in. A plain timetable goes in as a config,
 * while one with holidays or special days goes in as a HornDays and a MissedTimeCounter built from
 * it. Long gaps are checked against independent counts or arithmetic on whole weeks. The last
 * table feeds missedCause the steps of three clocks between two passes.
 */
#include "app/loop/missed_times.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_schedule_clock.hpp"

namespace kolvo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Local seconds of a date and time; the UTC calendar stands in for the local one.
std::int64_t local(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return test::utcSeconds(y, m, d, hh, mm, ss);
}

config timetable(std::vector<std::string> days, std::vector<std::string> times) {
    config conf;
    conf.Days = std::move(days);
    conf.Times = std::move(times);
    return conf;
}

// Zero-padded year, month and day, so that 8 January 2024 gives "2024-01-08", the spelling the
// holiday entries use. The ten characters and the terminator fit the buffer.
std::string dateText(const year_month_day& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Flattens the entries to lines such as "Monday 2024-01-01 08:00:03", so that one comparison
// checks day, date, time and order together.
std::vector<std::string> listed(const MissedTimes& missed) {
    std::vector<std::string> out;
    for (const MissedTime& m : missed.listed) {
        out.push_back(std::string(m.day) + " " + dateText(m.date) + " " + std::string(m.time));
    }
    return out;
}

// The same lines, read from a walk through each date.
std::vector<std::string> listed(const HornMoments& moments) {
    std::vector<std::string> out;
    for (const HornMoment& m : moments.listed) {
        // A HornMoment is read here by its date and second alone, so the weekday and the time text
        // are worked out from these to match the lines of the other overload.
        out.push_back(std::string(weekdayName(weekdayOf(m.date))) + " " + dateText(m.date) + " " +
                      secondOfDayText(m.second));
    }
    return out;
}

// 2024-01-01 was a Monday.
TEST(MissedTimes, ListsThePairsStrictlyBetweenTheTwoPasses) {
    // The first and last times are the seconds of the two passes themselves, so both ends must be
    // left out: of four times, two remain.
    const config conf = timetable({"Monday"}, {"08:00:00", "08:00:03", "08:00:05", "08:00:06"});
    const MissedTimes missed =
        missedTimes(conf, local(2024, 1, 1, 8, 0, 0), local(2024, 1, 1, 8, 0, 6), 10);
    EXPECT_EQ(listed(missed), (std::vector<std::string>{"Monday 2024-01-01 08:00:03",
                                                        "Monday 2024-01-01 08:00:05"}));
    EXPECT_EQ(missed.total, 2u);
}

TEST(MissedTimes, NothingForOneSecondOrAClockThatWentBack) {
    const config conf = timetable({"Monday"}, {"08:00:00", "08:00:01"});
    const std::int64_t t = local(2024, 1, 1, 8, 0, 0);
    // From t to t + 1 there is no whole second in between, so even the entry at 08:00:01 is not
    // missed: it belongs to the later pass.
    EXPECT_EQ(missedTimes(conf, t, t + 1, 10).total, 0u);
    EXPECT_EQ(missedTimes(conf, t, t, 10).total, 0u);
    // The later pass lies 3605 seconds before the earlier one; the gap counts as empty rather than
    // being walked backwards.
    EXPECT_EQ(missedTimes(conf, t + 3600, t - 5, 10).total, 0u);
}

TEST(MissedTimes, EntriesThatNeverMatchAreNeverMissed) {
    // Five days and nine times form 45 pairs, of which only the last day with the last time is
    // spelled exactly right. Case, padding, spaces and range all count.
    const config conf = timetable({"monday", "Mon", "MONDAY", "Monday ", "Monday"},
                                  {"8:00:00", "08:00", "24:00:00", "08:60:00", "08:00:60",
                                   " 08:00:00", "08:00:00 AM", "0a:00:00", "08:00:00"});
    const MissedTimes missed =
        missedTimes(conf, local(2024, 1, 1, 0, 0, 0), local(2024, 1, 2, 0, 0, 0), 10);
    EXPECT_EQ(listed(missed), (std::vector<std::string>{"Monday 2024-01-01 08:00:00"}));
}

TEST(MissedTimes, EveryPairOfEntriesCountsInTheOrderAPassMatchesThem) {
    const config conf =
        timetable({"Tuesday", "Monday", "Monday"}, {"09:00:00", "07:00:00", "09:00:00"});
    const MissedTimes missed =
        missedTimes(conf, local(2024, 1, 1, 0, 0, 0), local(2024, 1, 3, 0, 0, 0), 100);
    // Repeated entries multiply: Monday stands twice and 09:00:00 twice, giving two lines at 07:00
    // and four at 09:00. Tuesday adds one and two, which makes nine. Within a date the lines go by
    // time, not by the order of the entries.
    EXPECT_EQ(listed(missed), (std::vector<std::string>{
                                  "Monday 2024-01-01 07:00:00", "Monday 2024-01-01 07:00:00",
                                  "Monday 2024-01-01 09:00:00", "Monday 2024-01-01 09:00:00",
                                  "Monday 2024-01-01 09:00:00", "Monday 2024-01-01 09:00:00",
                                  "Tuesday 2024-01-02 07:00:00", "Tuesday 2024-01-02 09:00:00",
                                  "Tuesday 2024-01-02 09:00:00"}));
    EXPECT_EQ(missed.total, 9u);
}

TEST(MissedTimes, AWeekAsleepListsTheEarliestInOrderAndCountsTheRest) {
    // Days and times are deliberately out of order: the list must follow the calendar, and its
    // limit of three must keep the earliest moments without reducing the total.
    const config conf = timetable({"Friday", "Monday", "Sunday"}, {"17:00:00", "08:00:00"});
    // From Saturday 2024-01-06 12:00 to Sunday 2024-01-14 12:00.
    const MissedTimes missed =
        missedTimes(conf, local(2024, 1, 6, 12, 0, 0), local(2024, 1, 14, 12, 0, 0), 3);
    EXPECT_EQ(listed(missed),
              (std::vector<std::string>{"Sunday 2024-01-07 08:00:00", "Sunday 2024-01-07 17:00:00",
                                        "Monday 2024-01-08 08:00:00"}));
    // Sunday 7th twice, Monday twice, Friday twice, Sunday 14th at 08:00.
    EXPECT_EQ(missed.total, 7u);
}

TEST(MissedTimes, LongGapsAgreeWithADayByDayCount) {
    const config conf = timetable({"Monday", "Wednesday", "Saturday", "Monday"},
                                  {"00:00:00", "12:34:56", "23:59:59"});
    // A Friday at one of the listed times. Friday is not in the timetable, so the first missed
    // moment is midnight on Saturday.
    const std::int64_t from = local(2023, 11, 17, 12, 34, 56);
    for (const std::int64_t to : {local(2023, 11, 20, 0, 0, 1), local(2024, 2, 29, 23, 59, 59),
                                  local(2025, 3, 1, 0, 0, 0), local(2033, 7, 4, 5, 6, 7)}) {
        std::uint64_t expected = 0;
        // Takes in the days of both ends whole; the strict comparisons below trim them to the gap.
        // The division gives the right day because these moments all lie after 1970.
        for (std::int64_t day = from / 86'400; day <= to / 86'400; ++day) {
            // c_encoding numbers the days from Sunday as 0, hence 1, 3 and 6 for Monday, Wednesday
            // and Saturday below.
            const unsigned wd = weekday{sys_days{days{day}}}.c_encoding();
            for (const std::string& d : conf.Days) {
                for (const std::int64_t second : {0, 12 * 3600 + 34 * 60 + 56, 86'399}) {
                    const std::int64_t moment = day * 86'400 + second;
                    const bool named = (d == "Monday" && wd == 1) ||
                                       (d == "Wednesday" && wd == 3) ||
                                       (d == "Saturday" && wd == 6);
                    // Monday stands twice in Days and so adds two for a moment. For the shortest
                    // gap the sum is three on Saturday plus two at midnight on Monday: five.
                    expected += named && moment > from && moment < to ? 1 : 0;
                }
            }
        }
        const MissedTimes missed = missedTimes(conf, from, to, 10);
        EXPECT_EQ(missed.total, expected) << to;
        // The list stops at ten while the total goes on. The shortest gap has five moments, so
        // there the list is shorter than its limit.
        EXPECT_EQ(missed.listed.size(), std::min<std::uint64_t>(expected, 10));
        EXPECT_EQ(listed(missed).front(), "Saturday 2023-11-18 00:00:00");
    }
}

TEST(MissedTimes, AThousandYearsAheadIsCountedNotWalked) {
    const config conf = timetable({"Monday"}, {"08:00:00"});
    // One hour after Monday's time, so the starting day adds nothing, while the Monday on which
    // the gap ends adds its 08:00.
    const std::int64_t from = local(2024, 1, 1, 9, 0, 0);
    const std::int64_t to = from + 1000LL * 364 * 86'400;  // exactly 52000 weeks later
    EXPECT_EQ(missedTimes(conf, from, to, 10).total, 52'000u);
}

TEST(MissedTimes, HolidaysAreNeitherListedNorCounted) {
    config conf = timetable({"Monday", "Tuesday"}, {"08:00:00"});
    conf.Holidays = std::vector<std::string>{"2024-01-08"};
    // The first Monday's 08:00 lies before the gap and the second Monday is the holiday, so just
    // the two Tuesdays are left.
    const MissedTimes missed =
        missedTimes(HornDays(conf), MissedTimeCounter(conf), local(2024, 1, 1, 9, 0, 0),
                    local(2024, 1, 10, 0, 0, 0), 10);
    EXPECT_EQ(listed(missed), (std::vector<std::string>{"Tuesday 2024-01-02 08:00:00",
                                                        "Tuesday 2024-01-09 08:00:00"}));
    EXPECT_EQ(missed.total, 2u);
}

// 86,400 times and 350 day entries: 30 million pairs, counted from the sorted
// times and the weekday counts alone.
TEST(MissedTimes, ThirtyMillionPairsAreCountedWithoutFormingThem) {
    config conf;
    for (int second = 0; second < 86'400; ++second) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                      second % 60);
        conf.Times.push_back(text);
    }
    const std::vector<std::string> week = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 350; ++i) {
        // 350 entries over seven names put each weekday in the list fifty times, the factor behind
        // the totals below.
        conf.Days.push_back(week[static_cast<std::size_t>(i % 7)]);
    }
    const MissedTimeCounter counter(conf);
    const std::int64_t stop = local(2024, 1, 1, 10, 30, 26);
    // A three-second stop: two seconds missed, fifty pairs each.
    const MissedTimes missed = counter.between(stop, stop + 3, 10);
    EXPECT_EQ(missed.total, 100u);
    // The ten lines are all alike because the fifty pairs of the first missed second already fill
    // the list.
    EXPECT_EQ(listed(missed), std::vector<std::string>(10, "Monday 2024-01-01 10:30:27"));
    // A week asleep: every pair once, but those of the two passes' own seconds.
    EXPECT_EQ(counter.between(stop, stop + 7 * 86'400, 10).total, 86'400u * 350 - 50);
    // The same with a holiday: the date-by-date count agrees.
    conf.Holidays = std::vector<std::string>{"2024-01-02"};
    // The HornDays is built after the holiday was set, while the counter is the one from before
    // it. The holiday is a Tuesday within the gap, so 86,400 times fifty pairs drop out:
    // 30,239,950 becomes 25,919,950.
    EXPECT_EQ(missedTimes(HornDays(conf), counter, stop, stop + 7 * 86'400, 10).total,
              86'400u * 350 - 50 - 86'400u * 50);
}

TEST(MissedTimes, AGapLongerThanTheDatesLookedAtIsStillCountedWhole) {
    const config conf = timetable({"Monday"}, {"08:00:00"});
    // A past holiday changes no date of the gap, but takes the count through
    // the classes of date instead of the weekday counter: both agree.
    config pastHoliday = conf;
    pastHoliday.Holidays = std::vector<std::string>{"2000-01-01"};
    const HornDays days(pastHoliday);
    const MissedTimeCounter counter(pastHoliday);
    const std::int64_t from = local(2024, 1, 1, 9, 0, 0);
    const std::int64_t to = from + 1000LL * 364 * 86'400;
    const MissedTimes exact = missedTimes(conf, from, to, 10);
    const MissedTimes classes = missedTimes(days, counter, from, to, 10);
    EXPECT_EQ(classes.total, exact.total);
    EXPECT_EQ(classes.total, 52'000u);
    EXPECT_EQ(listed(classes), listed(exact));
    // 520 whole weeks from a Monday at 09:00 hold 520 Mondays at 08:00, by the same reasoning as
    // for the thousand years.
    const MissedTimes decade = missedTimes(days, counter, from, from + 520LL * 7 * 86'400, 10);
    EXPECT_EQ(decade.total, 520u);
}

TEST(MissedTimes, SpecialDaysAndHolidaysAreCountedExactlyHoweverLongTheGap) {
    // 2024-01-01 was a Monday: the Monday 2024-01-08 is special with two
    // times, the Monday 2024-01-15 a holiday.
    config conf = timetable({"Monday"}, {"08:00:00"});
    conf.Holidays = std::vector<std::string>{"2024-01-15"};
    conf.Special = std::vector<SpecialEntry>{
        {std::vector<std::string>{"2024-01-08"}, std::vector<std::string>{"07:00:00", "09:00:00"}}};
    const HornDays days(conf);
    const MissedTimeCounter counter(conf);
    const std::int64_t from = local(2024, 1, 1, 9, 0, 0);
    // The gap ends on a Monday at 07:00, an hour before its time, so that day adds nothing. Two
    // moments on the 8th, none on the 15th and one on the 22nd make three.
    const MissedTimes month = missedTimes(days, counter, from, local(2024, 1, 29, 7, 0, 0), 10);
    EXPECT_EQ(month.total, 3u);
    // An ASSERT, because the lines after it index listed[0] and listed[2] and must not run on a
    // shorter list.
    ASSERT_EQ(listed(month),
              (std::vector<std::string>{"Monday 2024-01-08 07:00:00", "Monday 2024-01-08 09:00:00",
                                        "Monday 2024-01-22 08:00:00"}));
    // specialDate points to the entry that gave the date its times, and is null where the ordinary
    // weekday did, as on the 22nd.
    ASSERT_NE(month.listed[0].specialDate, nullptr);
    EXPECT_EQ(month.listed[0].specialDate->text, "2024-01-08");
    EXPECT_EQ(month.listed[2].specialDate, nullptr);
    // A thousand years ahead (52,000 Mondays): counted to the end, one more
    // on the special day, one less on the holiday.
    const std::int64_t to = from + 1000LL * 364 * 86'400;
    const MissedTimes exact = missedTimes(days, counter, from, to, 10);
    EXPECT_EQ(exact.total, 52'000u);
    // A hundred days already hold 14 moments, more than the limit of ten, so both lists are full
    // and a longer gap must not change them.
    EXPECT_EQ(listed(exact), listed(missedTimes(days, counter, from, from + 100 * 86'400, 10)));
}

// The count by class of date and the walk through each date of the gap
// (hornMomentsIn) agree, where the gap's ends cut a holiday
// range, a special range with its own times, or a date in the middle.
TEST(MissedTimes, TheCountByClassAgreesWithTheWalkWhereTheGapCutsAnEntry) {
    config conf = timetable({"Monday", "Friday", "Monday"}, {"08:00:00", "15:30:00"});
    // The holiday and special ranges overlap from 16 to 20 February, and 4 March is in both lists
    // too, so the two ways of counting must also agree on which entry wins.
    conf.Holidays = std::vector<std::string>{"2024-02-09..2024-02-20", "--03-01", "2024-03-04"};
    conf.Special = std::vector<SpecialEntry>{
        {std::vector<std::string>{"2024-02-16..2024-02-27"},
         std::vector<std::string>{"10:00:00", "07:00:00"}},
        {std::vector<std::string>{"--03-04", "2024-03-08"}, std::vector<std::string>{}},
    };
    const HornDays days(conf);
    const MissedTimeCounter counter(conf);
    // Both ends are the seconds of passes and so lie outside the gap. The case within a special
    // date starts one second before 07:00:00 and ends one second after 10:00:00, which keeps both
    // times in.
    struct Gap {
        const char* name;
        std::int64_t after;
        std::int64_t before;
    } gaps[] = {
        {"into the holiday range", local(2024, 2, 5, 12, 0, 0), local(2024, 2, 12, 8, 0, 0)},
        {"out of the holiday range", local(2024, 2, 19, 8, 0, 0), local(2024, 2, 26, 7, 0, 1)},
        {"across both ranges", local(2024, 2, 1, 0, 0, 0), local(2024, 3, 1, 0, 0, 0)},
        {"within a special date", local(2024, 2, 21, 6, 59, 59), local(2024, 2, 21, 10, 0, 1)},
        {"from mid special date", local(2024, 2, 26, 7, 0, 0), local(2024, 2, 29, 15, 30, 0)},
        {"special range's last second", local(2024, 2, 27, 10, 0, 0), local(2024, 3, 11, 8, 0, 1)},
        {"over yearly entries for years", local(2024, 2, 28, 12, 0, 0), local(2031, 3, 5, 9, 0, 0)},
    };
    for (const Gap& gap : gaps) {
        SCOPED_TRACE(gap.name);
        const MissedTimes counted = missedTimes(days, counter, gap.after, gap.before, 10);
        // hornMomentsIn includes both of its ends, whereas missedTimes excludes them, hence one
        // second more at the start and one less at the end.
        const HornMoments walked = hornMomentsIn(days, gap.after + 1, gap.before - 1, 10);
        EXPECT_EQ(counted.total, walked.total);
        EXPECT_EQ(listed(counted), listed(walked));
    }
}

TEST(MissedTimes, LocalSecondsCountTheCalendarNotTheInstant) {
    // Besides zero and the end of a leap day, the values cover a negative count, -86,399 for the
    // 1969 date, and 2,147,483,648 for the 2038 one, the first that does not fit a signed 32-bit
    // integer.
    for (const std::int64_t t : {std::int64_t{0}, local(2024, 2, 29, 23, 59, 59),
                                 local(1969, 12, 31, 0, 0, 1), local(2038, 1, 19, 3, 14, 8)}) {
        EXPECT_EQ(localSeconds(test::utcFields(t)), t);
    }
}

// One row of the table: how far each of three clocks moved between two passes. The cause is told
// from how these steps differ, and from when the previous pass's requests ended.
struct CauseCase {
    const char* name;
    std::int64_t localStep;  // seconds
    nanoseconds wallStep;
    nanoseconds steadyStep;
    nanoseconds previousRequestsEnd;  // after the start of the previous pass, 1 ms into its second
    MissedCause expected;
};

class MissedCauseTable : public ::testing::TestWithParam<CauseCase> {};

TEST_P(MissedCauseTable, TellsTheCausesApart) {
    const CauseCase& c = GetParam();
    // The wall clock reads 00:59:59.001 UTC while local time is 01:59:59, the last second before
    // Central European summer time in 2024. A local step of 3601 with a wall step of one second
    // thus lands on 03:00:00. The extra millisecond counts in the request cases: an end after
    // 999.5 ms is 1.0005 s into the second, so in the next one, while 998.5 ms stays within it.
    const PassClocks before{local(2024, 3, 31, 1, 59, 59), seconds(1'711'846'799) + 1ms, 50s};
    const PassClocks after{before.local + c.localStep, before.wall + c.wallStep,
                           before.steady + c.steadyStep};
    EXPECT_EQ(missedCause(before, after, c.previousRequestsEnd), c.expected);
}

// Local time running ahead of the wall clock means daylight saving, and the wall clock running
// well ahead of the steady one means a clock set forward; both win over a horn request that was
// running. With the clocks in step, a request that reached into a later second is the cause,
// otherwise the pass was held up. A wall clock 200 ms ahead still counts as in step. The last
// argument turns the row names into test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissedCauseTable,
    ::testing::Values(
        CauseCase{"hornRequest", 5, 5s, 5s, 4900ms, MissedCause::kHornRequestRunning},
        CauseCase{"shortHornThenHeldUp", 5, 5s, 5s, 900ms, MissedCause::kHeldUp},
        // 10:30:26.001 to 10:30:27.000 5: under a second, yet into the next one.
        CauseCase{"requestEndingInTheNextSecond", 2, 2s, 2s, 999500us,
                  MissedCause::kHornRequestRunning},
        CauseCase{"requestEndingJustBeforeTheNextSecond", 2, 2s, 2s, 998500us,
                  MissedCause::kHeldUp},
        CauseCase{"daylightSaving", 3601, 1s, 1s, 0ns, MissedCause::kDaylightSaving},
        CauseCase{"halfHourDaylightSaving", 1801, 1s, 1s, 0ns, MissedCause::kDaylightSaving},
        CauseCase{"daylightSavingDuringAHornRequest", 3605, 5s, 5s, 5s,
                  MissedCause::kDaylightSaving},
        CauseCase{"clockSetForward", 3601, 3601s, 1s, 0ns, MissedCause::kClockSetForward},
        CauseCase{"asleepForAWeek", 604'801, 604'801s, 1s, 0ns, MissedCause::kClockSetForward},
        CauseCase{"asleepDuringAHornRequest", 600, 600s, 2s, 2s, MissedCause::kClockSetForward},
        CauseCase{"stoppedProcess", 30, 30s, 30s, 0ns, MissedCause::kHeldUp},
        CauseCase{"slewedClockStaysHeldUp", 3, 3200ms, 3s, 0ns, MissedCause::kHeldUp}),
    [](const ::testing::TestParamInfo<CauseCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kolvo

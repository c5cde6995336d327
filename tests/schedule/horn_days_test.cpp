// The horn times of a date: holidays, special days and the weekly timetable.
#include "schedule/horn_days.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/holidays.hpp"
#include "config/special_days.hpp"
#include "schedule/calendar.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using namespace std::chrono;
using List = std::vector<std::string>;
using Seconds = std::vector<int>;

year_month_day ymd(int y, unsigned m, unsigned d) {
    return year{y} / month{m} / day{d};
}

constexpr int h(int hours, int minutes = 0) {
    return hours * 3600 + minutes * 60;
}

// Each time as often as it is requested, ascending.
Seconds requested(const std::vector<int>& seconds, std::int64_t repeats) {
    Seconds out;
    for (const int second : seconds) {
        out.insert(out.end(), static_cast<std::size_t>(repeats), second);
    }
    return out;
}

// Local seconds of a date and time: days since 1970-01-01 in the local calendar.
std::int64_t at(const year_month_day& date, int second) {
    return std::int64_t{sys_days{date}.time_since_epoch().count()} * 86400 + second;
}

// A school: two times Monday to Friday, the Monday entry written twice.
config school() {
    config conf;
    conf.Times = {"12:00:00", "08:00:00", "8:00"};
    conf.Days = {"Monday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "monday"};
    conf.Holidays = List{"2027-12-24..2027-12-31", "2027-03-03"};
    conf.Special = std::vector<SpecialEntry>{
        {List{"2027-01-29", "2027-01-30"}, List{"10:00:00", "08:30:00"}},  // Friday, Saturday
        {List{"2027-02-26..2027-03-03"}, List{"09:00:00"}},                // across a month end
        {List{"--06-30"}, List{}},                                         // silent every year
        {List{"2027-02-26"}, List{"07:00:00"}},                            // overlaps the range
        {List{"2027-04-01"}, List{"8:00"}},                                // ignored: a bad time
        {List{"--12-24"}, List{"08:00:00"}},                               // a holiday wins
    };
    return conf;
}

TEST(HornDays, EachDateFollowsHolidaysThenSpecialDaysThenTheTimetable) {
    const HornDays days(school());
    struct Row {
        year_month_day date;
        DayRule rule;
        Seconds seconds;
        std::string cause;
    } rows[] = {
        // The timetable: the repeated Monday entry sounds each time twice; weekends are silent.
        {ymd(2027, 1, 25), DayRule::kTimetable, {h(8), h(8), h(12), h(12)}, ""},
        {ymd(2027, 1, 26), DayRule::kTimetable, {h(8), h(12)}, ""},
        {ymd(2027, 1, 24), DayRule::kTimetable, {}, ""},
        // A special weekday has its own times, in order, and none of the root times.
        {ymd(2027, 1, 29), DayRule::kSpecial, {h(8, 30), h(10)}, "special 2027-01-29"},
        // A special Saturday sounds: days does not apply.
        {ymd(2027, 1, 30), DayRule::kSpecial, {h(8, 30), h(10)}, "special 2027-01-30"},
        // A range across a month end; the first entry wins where a later one overlaps.
        {ymd(2027, 2, 26), DayRule::kSpecial, {h(9)}, "special 2027-02-26..2027-03-03"},
        {ymd(2027, 2, 28), DayRule::kSpecial, {h(9)}, "special 2027-02-26..2027-03-03"},
        {ymd(2027, 3, 1), DayRule::kSpecial, {h(9)}, "special 2027-02-26..2027-03-03"},
        // The last day of the range is a holiday too: the holiday wins.
        {ymd(2027, 3, 3), DayRule::kHoliday, {}, "holiday 2027-03-03"},
        {ymd(2027, 3, 4), DayRule::kTimetable, {h(8), h(12)}, ""},
        // A yearly silent special day, in any year.
        {ymd(2027, 6, 30), DayRule::kSpecial, {}, "special --06-30"},
        {ymd(2031, 6, 30), DayRule::kSpecial, {}, "special --06-30"},
        // An ignored entry changes nothing.
        {ymd(2027, 4, 1), DayRule::kTimetable, {h(8), h(12)}, ""},
        // A yearly special date that a holiday covers stays silent; a later one sounds.
        {ymd(2027, 12, 24), DayRule::kHoliday, {}, "holiday 2027-12-24..2027-12-31"},
        {ymd(2028, 12, 24), DayRule::kSpecial, {h(8)}, "special --12-24"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(isoDateText(row.date));
        const DayTimes times = days.on(row.date);
        EXPECT_EQ(times.rule, row.rule);
        EXPECT_EQ(requested(times.seconds, times.repeats), row.seconds);
        EXPECT_EQ(times.cause(), row.cause);
    }
    EXPECT_EQ(days.on(ymd(2027, 1, 25)).requestsAt(h(8)), 2u);
    // A silent date keeps what it silences: the special times under a holiday,
    // the timetable's under a silent special day (2027-06-30 is a Wednesday).
    const auto silenced = [&days](const year_month_day& date) {
        const DayTimes times = days.on(date);
        return requested(times.silenced, times.repeats);
    };
    EXPECT_EQ(silenced(ymd(2027, 3, 3)), (Seconds{h(9)}));
    EXPECT_EQ(silenced(ymd(2027, 12, 27)), (Seconds{h(8), h(8), h(12), h(12)}));
    EXPECT_EQ(silenced(ymd(2027, 6, 30)), (Seconds{h(8), h(12)}));
    EXPECT_TRUE(days.on(ymd(2027, 1, 29)).silenced.empty());
    EXPECT_EQ(days.on(ymd(2027, 1, 29)).requestsAt(h(8)), 0u);
}

TEST(HornDays, AHolidayIsNamedByTheFirstEntryThatCountsAndCoversTheDate) {
    config conf;
    conf.Times = {"08:00:00"};
    conf.Days = {"Friday", "Thursday"};
    conf.Holidays = List{"bogus", "2026-12-24..2027-01-06", "2026-12-25"};
    EXPECT_EQ(holidaysOf(conf).size(), 2u);
    const HornDays days(conf);
    EXPECT_EQ(days.on(ymd(2026, 12, 25)).cause(), "holiday 2026-12-24..2027-01-06");
    EXPECT_EQ(days.on(ymd(2027, 1, 7)).rule, DayRule::kTimetable);
    conf.Holidays = List{"2026-13-01"};
    EXPECT_TRUE(holidaysOf(conf).empty());
    EXPECT_TRUE(HornDays(conf).plain());
}

TEST(HornDays, AnyDateCanSoundWithTheTimetableOrASpecialDayWithTimes) {
    config conf;
    conf.Times = {"08:00:00"};
    // Days that name no weekday: nothing sounds, unless a special day has times.
    conf.Days = {"Mon"};
    EXPECT_FALSE(HornDays(conf).canSound());
    conf.Special = std::vector<SpecialEntry>{{List{"2027-12-31"}, List{"09:00:00"}}};
    EXPECT_TRUE(HornDays(conf).canSound());
}

TEST(HornDays, MomentsInASpanComeInTimeOrderFromEachDatesOwnTimes) {
    const HornDays days(school());
    // Thursday 2027-01-28 12:00:00 to Monday 2027-02-01 08:00:00: the Thursday's
    // last time, the special Friday and Saturday, a silent Sunday, the Monday's
    // first time twice (its entry is written twice).
    HornMoments moments =
        hornMomentsIn(days, at(ymd(2027, 1, 28), h(12)), at(ymd(2027, 2, 1), h(8)), 100);
    std::vector<std::pair<std::string, int>> seen;
    for (const HornMoment& m : moments.listed) {
        seen.emplace_back(isoDateText(m.date) + (m.specialDate ? " special" : ""), m.second);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"2027-01-28", h(12)},
                                                              {"2027-01-29 special", h(8, 30)},
                                                              {"2027-01-29 special", h(10)},
                                                              {"2027-01-30 special", h(8, 30)},
                                                              {"2027-01-30 special", h(10)},
                                                              {"2027-02-01", h(8)},
                                                              {"2027-02-01", h(8)}}));
    EXPECT_EQ(moments.total, 7u);
    // The limit cuts the list, not the count; an empty span has none.
    moments = hornMomentsIn(days, at(ymd(2027, 1, 28), h(12)), at(ymd(2027, 2, 1), h(8)), 2);
    EXPECT_EQ(moments.listed.size(), 2u);
    EXPECT_EQ(moments.total, 7u);
    EXPECT_EQ(
        hornMomentsIn(days, at(ymd(2027, 1, 28), h(12) + 1), at(ymd(2027, 1, 28), h(12)), 5).total,
        0u);
}

// Holidays and special days that meet every way a count by class of date can
// go wrong: ranges and yearly entries of both kinds overlapping each other in
// file order, a leap day, a silent special day, repeated times and days, and
// dates before 1970.
config everyKindOfDate() {
    config conf;
    conf.Times = {"12:00:00", "08:00:00", "08:00:00"};
    conf.Days = {"Monday", "Wednesday", "Monday", "Saturday"};
    conf.Holidays = List{"2027-12-24..2028-01-06", "--02-29", "--07-14", "2030-03-10",
                         "1969-12-30..1970-01-02"};
    conf.Special = std::vector<SpecialEntry>{
        // Begins before a holiday range and ends inside it.
        {List{"2027-12-20..2027-12-28"}, List{"09:00:00", "07:00:00"}},
        // Yearly: under a yearly holiday; under a dated one in 2028 only.
        {List{"--07-14", "--01-01"}, List{"10:00:00"}},
        // Silent, but its first date belongs to the entry above.
        {List{"2029-01-01..2029-01-31"}, List{}},
        // Yearly, inside the silent month in 2029 only.
        {List{"--01-15"}, List{"06:00:00"}},
        // A month of its own times with a holiday inside.
        {List{"2030-03-01..2030-03-31"}, List{"13:00:00"}},
        // Yearly, inside that month in 2030 only.
        {List{"--03-20"}, List{"14:00:00", "14:00:00"}},
    };
    return conf;
}

// The horn requests in the local seconds `first` to `last`, date by date from
// the rules as holidays.hpp and special_days.hpp state them.
std::uint64_t dateByDate(const config& conf, std::int64_t first, std::int64_t last) {
    const std::vector<Holiday> holidays = holidaysOf(conf);
    const std::vector<SpecialDay> special = specialDaysOf(conf);
    const Timetable table = timetableOf(conf);
    std::uint64_t total = 0;
    for (std::int64_t day = first / 86400 - 1; day <= last / 86400 + 1; ++day) {
        const year_month_day date{sys_days{days{day}}};
        if (holidayOn(holidays, date)) {
            continue;
        }
        const std::optional<SpecialMatch> match = specialDayOn(special, date);
        const std::vector<int>& seconds = match ? match->day->seconds : table.times;
        const int repeats = match ? 1 : table.daysNamed[static_cast<std::size_t>(weekdayOf(date))];
        for (const int second : seconds) {
            const std::int64_t moment = day * 86400 + second;
            total += moment >= first && moment <= last ? static_cast<std::uint64_t>(repeats) : 0;
        }
    }
    return total;
}

TEST(HornDays, RequestsInASpanAgreeWithADateByDateCountOfTheRules) {
    const config conf = everyKindOfDate();
    const HornDays days(conf);
    // Each span runs from one of these moments to a later one: in and at the
    // ends of every entry above, mid-day and at midnight.
    const std::vector<std::int64_t> moments = {
        at(ymd(1969, 12, 29), h(12)), at(ymd(1970, 1, 1), h(8)),
        at(ymd(2027, 12, 19), 86399), at(ymd(2027, 12, 22), h(8, 30)),
        at(ymd(2027, 12, 25), h(12)), at(ymd(2028, 1, 6), h(12)),
        at(ymd(2028, 2, 29), h(8)),   at(ymd(2029, 1, 1), h(10)),
        at(ymd(2029, 1, 15), 0),      at(ymd(2030, 3, 10), h(13)),
        at(ymd(2030, 3, 20), h(14)),  at(ymd(2031, 7, 14), h(9, 59)),
        at(ymd(2033, 2, 28), 86399),  at(ymd(2040, 1, 1), h(10)),
    };
    for (std::size_t i = 0; i < moments.size(); ++i) {
        for (std::size_t j = i; j < moments.size(); ++j) {
            for (const std::int64_t end : {moments[j] - 1, moments[j], moments[j] + 1}) {
                SCOPED_TRACE(std::to_string(moments[i]) + " to " + std::to_string(end));
                EXPECT_EQ(days.requestsBetween(moments[i], end), dateByDate(conf, moments[i], end));
            }
        }
    }
    // A span that ends before it starts has none.
    EXPECT_EQ(days.requestsBetween(moments[1], moments[1] - 1), 0u);
}

TEST(HornDays, AHundredYearsOfThirtyMillionPairsAreCountedByClass) {
    config conf;
    for (int second = 0; second < 86'400; ++second) {
        conf.Times.push_back(secondOfDayText(second));
    }
    conf.Days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    conf.Holidays = List{"2000-01-01", "--12-25"};
    const HornDays days(conf);
    const std::int64_t from = at(ymd(2026, 1, 1), 0);
    const std::int64_t to = at(ymd(2126, 1, 1), 0) - 1;
    // Every date but each 25 December of the hundred years (24 leap years: not 2100).
    EXPECT_EQ(days.requestsBetween(from, to), (36'524u - 100u) * 86'400u);
}

TEST(HornDays, TheEarliestMomentsStopAtTheLimitAndFollowTheWalk) {
    const HornDays days(everyKindOfDate());
    const std::int64_t from = at(ymd(2027, 12, 22), h(8, 30));
    const std::int64_t to = at(ymd(2030, 3, 21), 0);
    const std::vector<HornMoment> earliest = earliestHornMoments(days, from, to, 7);
    const std::vector<HornMoment> walked = hornMomentsIn(days, from, to, 7).listed;
    ASSERT_EQ(earliest.size(), 7u);
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(earliest[i].date, walked[i].date);
        EXPECT_EQ(earliest[i].second, walked[i].second);
        EXPECT_EQ(earliest[i].specialDate, walked[i].specialDate);
    }
    // The special range's 09:00 that day and both times of the next, the
    // holidays passed over, then the Saturday's times (08:00 written twice).
    std::vector<std::string> seen;
    for (const HornMoment& m : earliest) {
        seen.push_back(isoDateText(m.date) + " " + secondOfDayText(m.second));
    }
    EXPECT_EQ(seen, (List{"2027-12-22 09:00:00", "2027-12-23 07:00:00", "2027-12-23 09:00:00",
                          "2028-01-08 08:00:00", "2028-01-08 08:00:00", "2028-01-08 12:00:00",
                          "2028-01-10 08:00:00"}));
    EXPECT_TRUE(earliestHornMoments(days, from, to, 0).empty());
    EXPECT_TRUE(earliestHornMoments(days, to, from, 5).empty());
}

}  // namespace
}  // namespace kolvo

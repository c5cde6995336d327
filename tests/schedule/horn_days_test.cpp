// The horn times of a date: holidays, special days and the weekly timetable.
#include "schedule/horn_days.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/calendar.hpp"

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
    // Local seconds of a date and time: days since 1970-01-01 in the local calendar.
    const auto at = [](const year_month_day& date, int second) {
        return std::int64_t{sys_days{date}.time_since_epoch().count()} * 86400 + second;
    };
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

}  // namespace
}  // namespace kolvo

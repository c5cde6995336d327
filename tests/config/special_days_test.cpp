// Special day entries: which can be used, the faults of those that cannot, and
// the entry that makes a date special.
#include "config/special_days.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kolvo {
namespace {

using namespace std::chrono;
using List = std::vector<std::string>;

year_month_day ymd(int y, unsigned m, unsigned d) {
    return year{y} / month{m} / day{d};
}

std::string shown(const year_month_day& date) {
    return std::to_string(static_cast<int>(date.year())) + "-" +
           std::to_string(static_cast<unsigned>(date.month())) + "-" +
           std::to_string(static_cast<unsigned>(date.day()));
}

SpecialEntry entry(std::optional<List> dates, std::optional<List> times) {
    return SpecialEntry{std::move(dates), std::move(times)};
}

TEST(SpecialDayEntry, AGoodEntryKeepsItsDatesAndTimesInFileOrder) {
    const SpecialDayList list =
        parseSpecialDays({entry(List{"2027-01-29", "2027-03-01..2027-03-05", "--06-30"},
                                List{"12:00:00", "08:00:00", "12:00:00"}),
                          entry(List{"2027-02-01"}, List{})});
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_TRUE(list.ignored.empty());
    const SpecialDay& first = list.entries[0];
    EXPECT_EQ(first.number, 1u);
    EXPECT_EQ(first.datesText(), "2027-01-29, 2027-03-01..2027-03-05, --06-30");
    // Repeats stay: the horn sounds twice, as with a repeated root time.
    EXPECT_EQ(first.times, (List{"12:00:00", "08:00:00", "12:00:00"}));
    EXPECT_EQ(first.seconds, (std::vector<int>{43200, 28800, 43200}));
    // An empty list of times is a silent day, not a fault.
    EXPECT_EQ(list.entries[1].number, 2u);
    EXPECT_TRUE(list.entries[1].times.empty());
}

TEST(SpecialDayEntry, AnEntryWithAnyFaultIsIgnoredWithAllOfThem) {
    const std::string notATime = " is not a time of day (HH:MM:SS)";
    struct Row {
        SpecialEntry written;
        std::vector<SpecialFaultKind> kinds;
        std::string error;
    } rows[] = {
        {entry(std::nullopt, List{"08:00:00"}), {SpecialFaultKind::kNoDates}, "no dates"},
        {entry(List{}, List{"08:00:00"}), {SpecialFaultKind::kNoDates}, "no dates"},
        {entry(List{"2027-01-29"}, std::nullopt),
         {SpecialFaultKind::kNoTimes},
         "no times (times: [] makes a silent day)"},
        {entry(List{"2027-02-30", "2027-03-01"}, List{"08:00:00"}),
         {SpecialFaultKind::kBadDate},
         "\"2027-02-30\": no such date"},
        {entry(List{"2027-03-05..2027-03-01"}, List{"08:00:00"}),
         {SpecialFaultKind::kBadDate},
         "\"2027-03-05..2027-03-01\": the range ends before it starts"},
        {entry(List{"2027-03-01"}, List{"8:00", "24:00:00", "08:00:00", " 09:00:00"}),
         {SpecialFaultKind::kBadTime, SpecialFaultKind::kBadTime, SpecialFaultKind::kBadTime},
         "\"8:00\"" + notATime + "; \"24:00:00\"" + notATime + "; \" 09:00:00\"" + notATime},
        {entry(std::nullopt, std::nullopt),
         {SpecialFaultKind::kNoDates, SpecialFaultKind::kNoTimes},
         "no dates; no times (times: [] makes a silent day)"},
        // Control characters are escaped, never written to the console.
        {entry(List{"2027-03-01"}, List{"08:00\x1b[2J"}),
         {SpecialFaultKind::kBadTime},
         "\"08:00\\x1b[2J\"" + notATime},
    };
    for (const Row& row : rows) {
        const SpecialDayList list =
            parseSpecialDays({entry(List{"2027-06-30"}, List{"12:00:00"}), row.written});
        ASSERT_EQ(list.entries.size(), 1u) << row.error;
        EXPECT_EQ(list.entries[0].number, 1u);
        ASSERT_EQ(list.ignored.size(), 1u) << row.error;
        const IgnoredSpecialDay& ignored = list.ignored[0];
        EXPECT_EQ(ignored.number, 2u);
        EXPECT_EQ(ignored.dates, row.written.Dates.value_or(List{}));
        std::vector<SpecialFaultKind> kinds;
        for (const SpecialFault& fault : ignored.faults) {
            kinds.push_back(fault.kind);
        }
        EXPECT_EQ(kinds, row.kinds) << row.error;
        EXPECT_EQ(ignored.error().text, row.error);
    }
}

TEST(SpecialDayEntry, TheFirstEntryCoveringADateMakesItSpecial) {
    const std::vector<SpecialDay> days =
        parseSpecialDays({entry(List{"2027-01-29", "2027-02-26..2027-03-02"}, List{"08:00:00"}),
                          entry(List{"--03-01", "--02-29"}, List{})})
            .entries;
    struct Row {
        year_month_day date;
        std::optional<std::size_t> number;
        const char* covering;
    } rows[] = {
        {ymd(2027, 1, 29), 1, "2027-01-29"},
        {ymd(2027, 1, 28), std::nullopt, ""},
        // A range across a month end, both ends included; it comes first on 1 March.
        {ymd(2027, 2, 26), 1, "2027-02-26..2027-03-02"},
        {ymd(2027, 3, 1), 1, "2027-02-26..2027-03-02"},
        {ymd(2027, 3, 2), 1, "2027-02-26..2027-03-02"},
        {ymd(2027, 3, 3), std::nullopt, ""},
        // Yearly dates in any year; 29 February only in leap years.
        {ymd(2031, 3, 1), 2, "--03-01"},
        {ymd(2028, 2, 29), 2, "--02-29"},
        {ymd(2029, 2, 28), std::nullopt, ""},
    };
    for (const Row& row : rows) {
        const std::optional<SpecialMatch> match = specialDayOn(days, row.date);
        ASSERT_EQ(match.has_value(), row.number.has_value()) << shown(row.date);
        if (match) {
            EXPECT_EQ(match->day->number, *row.number) << shown(row.date);
            EXPECT_EQ(match->date->text, row.covering);
        }
    }
}

TEST(SpecialDayEntry, ARecordWithoutTheKeyHasNoSpecialDays) {
    config conf;
    EXPECT_TRUE(specialDaysOf(conf).empty());
    conf.Special = {entry(List{"2027-01-29"}, List{"08:00:00"}), entry(List{"x"}, List{})};
    ASSERT_EQ(specialDaysOf(conf).size(), 1u);
}

}  // namespace
}  // namespace kolvo

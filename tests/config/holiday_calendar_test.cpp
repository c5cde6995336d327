#include "config/holiday_calendar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "config/holidays.hpp"

namespace kolvo {
namespace {

using namespace std::chrono;

std::string iso(const year_month_day& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::vector<Holiday> entriesOf(const std::vector<std::string>& texts) {
    return parseHolidays(texts).entries;
}

// The index answers exactly as the plain search through the list, first entry
// in file order included, for overlapping, nested, adjacent and yearly entries.
TEST(HolidayCalendar, NamesTheSameEntryAsTheListForEveryDate) {
    const std::vector<std::string> texts = {
        "2026-12-24..2027-01-06",
        "2026-12-25",
        "--12-31",
        "2026-12-20..2026-12-27",
        "2027-01-07..2027-01-10",
        "--02-29",
        "2027-01-01..2027-01-02",
        "2026-12-27",
        "--01-05",
        "2028-02-20..2028-03-05",
    };
    const std::vector<Holiday> entries = entriesOf(texts);
    ASSERT_EQ(entries.size(), texts.size());
    const HolidayCalendar calendar(entries);
    for (sys_days d = sys_days{2026y / December / 1}; d <= sys_days{2028y / March / 31};
         d += days{1}) {
        const year_month_day date{d};
        const Holiday* expected = holidayOn(entries, date);
        const Holiday* found = calendar.on(date);
        SCOPED_TRACE(iso(date));
        ASSERT_EQ(found == nullptr, expected == nullptr);
        if (expected) {
            EXPECT_EQ(found->text, expected->text);
        }
    }
}

TEST(HolidayCalendar, AgreesWithTheListOnRandomEntries) {
    std::mt19937 random(21);
    std::vector<std::string> texts;
    const sys_days start = sys_days{2026y / January / 1};
    for (int i = 0; i < 400; ++i) {
        const year_month_day first{start + days{random() % 1500}};
        const year_month_day last{sys_days{first} + days{random() % 40}};
        switch (random() % 3) {
            case 0:
                texts.push_back(iso(first));
                break;
            case 1:
                texts.push_back(iso(first) + ".." + iso(last));
                break;
            default:
                texts.push_back("--" + iso(first).substr(5));
        }
    }
    const std::vector<Holiday> entries = entriesOf(texts);
    const HolidayCalendar calendar(entries);
    for (sys_days d = start - days{10}; d <= start + days{1600}; d += days{1}) {
        const year_month_day date{d};
        const Holiday* expected = holidayOn(entries, date);
        const Holiday* found = calendar.on(date);
        ASSERT_EQ(found == nullptr ? -1 : found - calendar.entries().data(),
                  expected == nullptr ? -1 : expected - entries.data())
            << iso(date);
    }
}

TEST(HolidayCalendar, AnEmptyListSilencesNothing) {
    const HolidayCalendar calendar;
    EXPECT_TRUE(calendar.empty());
    EXPECT_EQ(calendar.on(2026y / December / 25), nullptr);
    EXPECT_EQ(calendar.entryOn(2026y / December / 25), HolidayCalendar::kNone);
    EXPECT_EQ(calendar.yearlyEntry(12, 25), HolidayCalendar::kNone);
    EXPECT_EQ(calendar.spanOn(0), nullptr);
    EXPECT_TRUE(calendar.spans().empty());
}

// What a count over many dates reads: the dated entries' spans and the yearly
// table, apart, and the index of the entry that wins.
TEST(HolidayCalendar, SpansAndYearlyEntriesSplitTheCoverageByForm) {
    const std::vector<Holiday> entries =
        entriesOf({"--12-25", "2026-12-20..2026-12-27", "2026-12-24", "--12-25", "2027-01-01",
                   "--02-29", "2026-12-28..2026-12-31"});
    const HolidayCalendar calendar(entries);
    for (sys_days d = sys_days{2026y / December / 1}; d <= sys_days{2028y / March / 31};
         d += days{1}) {
        const year_month_day date{d};
        SCOPED_TRACE(iso(date));
        std::uint32_t dated = HolidayCalendar::kNone;
        std::uint32_t yearly = HolidayCalendar::kNone;
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            std::uint32_t& first = entries[i].form == HolidayForm::kYearly ? yearly : dated;
            if (covers(entries[i], date) && first == HolidayCalendar::kNone) {
                first = i;
            }
        }
        const HolidayCalendar::Span* span = calendar.spanOn(d.time_since_epoch().count());
        EXPECT_EQ(span ? span->entry : HolidayCalendar::kNone, dated);
        EXPECT_EQ(calendar.yearlyEntry(static_cast<unsigned>(date.month()),
                                       static_cast<unsigned>(date.day())),
                  yearly);
        EXPECT_EQ(calendar.entryOn(date), std::min(dated, yearly));
    }
    // Adjacent ranges of different entries stay apart; nothing lies outside the table.
    EXPECT_EQ(calendar.spans().size(), 3u);
    EXPECT_EQ(calendar.yearlyEntry(13, 1), HolidayCalendar::kNone);
    EXPECT_EQ(calendar.yearlyEntry(2, 32), HolidayCalendar::kNone);
}

}  // namespace
}  // namespace kolvo

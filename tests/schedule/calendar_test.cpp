/*
 * Checks the calendar helpers on fixed dates, with no time zone involved. Local seconds here are a
 * clock reading counted from 1970-01-01 00:00 as though it were UTC, so the UTC helpers supply
 * both the broken-down input and the expected counts.
 */
#include "schedule/calendar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "support/utc_calendar.hpp"

namespace kolvo {
namespace {

using namespace std::chrono;

year_month_day ymd(int y, unsigned m, unsigned d) {
    return year{y} / month{m} / day{d};
}

std::int64_t local(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return test::utcSeconds(y, m, d, hh, mm, ss);
}

TEST(CalendarText, WeekdayNames) {
    const std::vector<std::string> names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(weekdayName(i), names[static_cast<std::size_t>(i)]);
    }
    // The numbers just outside 0 (Sunday) to 6 (Saturday) give an empty text.
    EXPECT_EQ(weekdayName(7), "");
    EXPECT_EQ(weekdayName(-1), "");
}

TEST(CalendarDate, ComesFromTheBrokenDownLocalTime) {
    std::tm fields{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    fields.tm_year = 126;
    fields.tm_mon = 11;
    fields.tm_mday = 31;
    fields.tm_hour = 23;
    EXPECT_EQ(dateOf(fields), ymd(2026, 12, 31));
    EXPECT_EQ(isoDateText(ymd(2026, 1, 5)), "2026-01-05");
}

TEST(CalendarText, AWeekdayAndDateStandInOneColumnWhenPadded) {
    EXPECT_EQ(weekdayDateText(ymd(2026, 12, 24)), "Thursday 2026-12-24");
    // Width 9 fits "Wednesday"; "Monday" gets three spaces of padding before the separating one.
    EXPECT_EQ(weekdayDateText(ymd(2026, 12, 21), 9), "Monday    2026-12-21");
    EXPECT_EQ(weekdayDateText(ymd(2026, 12, 23), 9), "Wednesday 2026-12-23");
}

TEST(CalendarDays, CountOnAcrossMonthsYearsAndLeapDays) {
    EXPECT_EQ(plusDays(ymd(2026, 12, 31), 1), ymd(2027, 1, 1));
    EXPECT_EQ(plusDays(ymd(2028, 2, 28), 1), ymd(2028, 2, 29));
    EXPECT_EQ(plusDays(ymd(2027, 2, 28), 1), ymd(2027, 3, 1));
    EXPECT_EQ(plusDays(ymd(2027, 1, 1), -1), ymd(2026, 12, 31));
    EXPECT_EQ(weekdayOf(ymd(1970, 1, 1)), 4);
    EXPECT_EQ(weekdayOf(ymd(2026, 12, 20)), 0);
    EXPECT_TRUE(isLeapYear(2028));
    EXPECT_TRUE(isLeapYear(2000));
    // 2100 divides by 100 but not by 400, unlike 2000.
    EXPECT_FALSE(isLeapYear(2100));
    EXPECT_FALSE(isLeapYear(2027));
}

TEST(CalendarSeconds, LocalSecondsAndTheirDateAgreeBeforeAndAfter1970) {
    EXPECT_EQ(localSeconds(test::utcFields(86400 + 3723)), 86400 + 3723);
    EXPECT_EQ(localSeconds(ymd(1969, 12, 31)), -86400);
    // Second -1 is 23:59:59 of the day before, so the division into days must round down; rounding
    // toward zero would give 1970-01-01.
    EXPECT_EQ(dateOfLocalSecond(-1), ymd(1969, 12, 31));
    EXPECT_EQ(dateOfLocalSecond(0), ymd(1970, 1, 1));
    EXPECT_EQ(dateOfLocalSecond(localSeconds(ymd(2026, 12, 16)) + 86399), ymd(2026, 12, 16));
}

TEST(CalendarSeconds, LocalSecondsCountTheCalendarNotTheInstant) {
    // The last of these is 2^31, one past what a signed 32-bit count holds.
    for (const std::int64_t t : {std::int64_t{0}, local(2024, 2, 29, 23, 59, 59),
                                 local(1969, 12, 31, 0, 0, 1), local(2038, 1, 19, 3, 14, 8)}) {
        EXPECT_EQ(localSeconds(test::utcFields(t)), t);
    }
}

}  // namespace
}  // namespace kolvo

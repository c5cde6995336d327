/*
 * Converts between dates, broken-down local times, day numbers and local seconds. Date arithmetic
 * goes through sys_days, a count of days from 1970-01-01, so month ends and leap years need no
 * code here. No time zone is applied: a local date is counted as if it were UTC, which gives each
 * local day a fixed 86400 seconds.
 */
#include "schedule/calendar.hpp"

#include <array>
#include <cstdio>

namespace kolvo {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::array<std::string_view, kDaysInWeek> kWeekdayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Rounds down where C++ division rounds toward zero, so seconds before 1970 fall on the right day:
// -1 by 86400 gives -1 (1969-12-31), not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::string_view weekdayName(int weekday) {
    if (weekday < 0 || weekday >= kDaysInWeek) {
        return {};
    }
    return kWeekdayNames[static_cast<std::size_t>(weekday)];
}

int weekdayOf(const year_month_day& date) {
    return static_cast<int>(std::chrono::weekday{sys_days{date}}.c_encoding());
}

year_month_day plusDays(const year_month_day& date, int count) {
    return year_month_day{sys_days{date} + days{count}};
}

bool isLeapYear(int year) {
    return std::chrono::year{year}.is_leap();
}

year_month_day dateOf(const std::tm& fields) {
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    return std::chrono::year{fields.tm_year + 1900} /
           std::chrono::month{static_cast<unsigned>(fields.tm_mon + 1)} /
           std::chrono::day{static_cast<unsigned>(fields.tm_mday)};
}

std::string isoDateText(const year_month_day& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string weekdayDateText(const year_month_day& date, std::size_t weekdayWidth) {
    std::string text(weekdayName(weekdayOf(date)));
    if (text.size() < weekdayWidth) {
        text.resize(weekdayWidth, ' ');
    }
    return text + " " + isoDateText(date);
}

std::int64_t localSeconds(const year_month_day& date) {
    return sys_days{date}.time_since_epoch().count() * kSecondsPerDay;
}

std::int64_t localSeconds(const std::tm& fields) {
    return localSeconds(dateOf(fields)) + fields.tm_hour * 3600LL + fields.tm_min * 60LL +
           fields.tm_sec;
}

year_month_day dateOfLocalSecond(std::int64_t localSecond) {
    return year_month_day{sys_days{days{floorDiv(localSecond, kSecondsPerDay)}}};
}

std::int64_t dayNumber(const year_month_day& date) {
    return sys_days{date}.time_since_epoch().count();
}

std::int64_t daysOnWeekday(std::int64_t first, std::int64_t last, int weekday) {
    if (last < first) {
        return 0;
    }
    // 1970-01-01 was a Thursday.
    const std::int64_t firstWeekday = (first % kDaysInWeek + kDaysInWeek + 4) % kDaysInWeek;
    // Days before the first match. Day 0 is weekday 4, so for Monday this is (1 - 4 + 7) % 7 = 4.
    // Over days 0 to 10, count is 11 and the result (11 - 4 - 1) / 7 + 1 = 1.
    const std::int64_t untilFirst = (weekday - firstWeekday + kDaysInWeek) % kDaysInWeek;
    const std::int64_t count = last - first + 1;
    return count <= untilFirst ? 0 : (count - untilFirst - 1) / kDaysInWeek + 1;
}

}  // namespace kolvo

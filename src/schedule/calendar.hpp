// The calendar both programs read the clock by: one date type
// (std::chrono::year_month_day), weekday names, and local seconds. A local date
// and time of day counted as seconds since 1970-01-01 00:00:00 of the same
// local calendar: differences between two of them are what a clock on the wall
// shows, daylight-saving jumps included.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kolvo {

inline constexpr int kDaysInWeek = 7;
inline constexpr std::int64_t kSecondsPerDay = 86400;

// "Sunday" .. "Saturday" for 0..6 (tm_wday); empty text otherwise.
std::string_view weekdayName(int weekday);

// 0 (Sunday) to 6 (Saturday) of a valid date.
int weekdayOf(const std::chrono::year_month_day& date);

// The date `count` days later (earlier when negative).
std::chrono::year_month_day plusDays(const std::chrono::year_month_day& date, int count);

// Whether `year` has a 29 February.
bool isLeapYear(int year);

// The date of a broken-down local time (tm_year, tm_mon, tm_mday).
std::chrono::year_month_day dateOf(const std::tm& fields);

// YYYY-MM-DD.
std::string isoDateText(const std::chrono::year_month_day& date);

// "Thursday 2026-12-24". With `weekdayWidth`, the name is padded with spaces to
// that many characters, so that dates stand in one column ("Monday    2026-12-21").
std::string weekdayDateText(const std::chrono::year_month_day& date, std::size_t weekdayWidth = 0);

// The local seconds of a broken-down local time.
std::int64_t localSeconds(const std::tm& fields);

// The local seconds of midnight at the start of `date`.
std::int64_t localSeconds(const std::chrono::year_month_day& date);

// The local date that local second `localSecond` falls on.
std::chrono::year_month_day dateOfLocalSecond(std::int64_t localSecond);

// Days since 1970-01-01 of `date` (negative before it).
std::int64_t dayNumber(const std::chrono::year_month_day& date);

// How many of the days `first` to `last` (day numbers, both included; none
// when `last` is before `first`) fall on `weekday` (0 Sunday to 6 Saturday).
std::int64_t daysOnWeekday(std::int64_t first, std::int64_t last, int weekday);

}  // namespace kolvo

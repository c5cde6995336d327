// Holidays: the entries of the `holidays` list and the local dates they cover.
// An entry is one of three forms:
//   2026-12-25              one date
//   2026-12-24..2027-01-06  the dates from the first to the last, both included
//   --12-25                 that month and day in every year (--02-29 only in leap years)
// Years have four digits, months and days two; nothing else may stand in the text.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "config/config.hpp"

namespace kolvo {

// The marks of the two longer forms: between a range's dates, before a yearly date.
inline constexpr std::string_view kRangeMark = "..";
inline constexpr std::string_view kYearlyMark = "--";

enum class HolidayForm { kDate, kRange, kYearly };

struct Holiday {
    std::string text;  // the entry as written
    HolidayForm form = HolidayForm::kDate;
    // Date: both the date. Range: the first and the last date. Yearly: the month
    // and day in both, the year left 0.
    std::chrono::year_month_day first{};
    std::chrono::year_month_day last{};
};

// Reads one entry. The error names the entry in double quotes (%q) and says what
// is wrong with it: not one of the three forms, "ends before it starts" for a
// range whose last date lies before its first, or "no such date" for a date that
// is not in the calendar (2027-02-30, --04-31).
Result<Holiday> parseHoliday(std::string_view text);

// Why `text` does not count, in the words of parseHoliday's error after the
// entry: "not a date (YYYY-MM-DD), a range (YYYY-MM-DD..YYYY-MM-DD) or a yearly
// date (--MM-DD)", "no such date" or "the range ends before it starts".
// Nothing for an entry that counts.
std::optional<std::string> holidayFault(std::string_view text);

// The entries that count, in file order, and one error for each that does not.
struct HolidayList {
    std::vector<Holiday> entries;
    std::vector<Error> faults;
};
HolidayList parseHolidays(const std::vector<std::string>& texts);

// The entries of the record's `holidays` key that count, in file order; none
// without the key (those that do not count were reported when it was loaded).
std::vector<Holiday> holidaysOf(const config& conf);

// Whether `entry` covers the local date `date`.
bool covers(const Holiday& entry, const std::chrono::year_month_day& date);

// The first of `entries` that covers `date`, or nullptr on a day that is no holiday.
const Holiday* holidayOn(const std::vector<Holiday>& entries,
                         const std::chrono::year_month_day& date);

}  // namespace kolvo

// The timetable of a configuration, as the schedule matches it: the clock's
// time of day as text, which Times and Days entries that text can ever equal,
// and the matchable entries of a record with their repeats. The schedule pass,
// the missed-time count and kolvo-check all read the entries through here.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "schedule/calendar.hpp"

namespace kolvo {

// HH:MM:SS of a broken-down time: the text a Times entry is compared with.
std::string timeOfDayText(const std::tm& fields);

// HH:MM:SS of a second of the day (0 to 86399).
std::string secondOfDayText(int secondOfDay);

// Seconds since midnight of a time the clock's text can equal: exactly
// HH:MM:SS, hours 00 to 23, minutes and seconds 00 to 59. Nothing otherwise.
std::optional<int> matchableTime(std::string_view text);

// 0 (Sunday) to 6 (Saturday) for an English full weekday name written exactly
// as the clock's name; nothing otherwise.
std::optional<int> matchableDay(std::string_view text);

struct Timetable {
    // Seconds since midnight of every matchable entry of Times, repeats kept.
    std::vector<int> times;
    // How many entries of Days name each weekday (index 0 is Sunday).
    std::array<int, kDaysInWeek> daysNamed{};

    bool sounds() const;
    // Horn requests in one ordinary week: one per pair of a day entry and a
    // time entry that match together.
    std::int64_t requestsPerWeek() const;
};

Timetable timetableOf(const config& conf);

}  // namespace kolvo

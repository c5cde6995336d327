// The part of the configuration that can sound: the times and days that the
// schedule's text comparison can ever match, with their repeats.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace kolvo {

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
    std::array<int, 7> daysNamed{};

    bool sounds() const;
    // Horn requests in one ordinary week: one per pair of a day entry and a
    // time entry that match together.
    std::int64_t requestsPerWeek() const;
};

Timetable timetableOf(const config& conf);

}  // namespace kolvo

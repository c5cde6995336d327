/*
 * Converts between clock text and numbers, and reduces a configuration to the entries that can
 * match. timetableOf passes each Times and Days entry through the matchable functions, drops what
 * they refuse and keeps repeats; requestsPerWeek then multiplies the two totals.
 */
#include "schedule/timetable.hpp"

#include <cstdio>
#include <numeric>

#include "common/clock_time.hpp"

namespace kolvo {

std::string timeOfDayText(const std::tm& fields) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.tm_hour, fields.tm_min,
                  fields.tm_sec);
    return text;
}

std::string secondOfDayText(int secondOfDay) {
    std::tm fields{};
    fields.tm_hour = secondOfDay / 3600;
    // For 45296 the hours are 12, the remaining 2096 seconds give 34 minutes, and 56 seconds are
    // left: 12:34:56.
    fields.tm_min = secondOfDay % 3600 / 60;
    fields.tm_sec = secondOfDay % 60;
    return timeOfDayText(fields);
}

std::optional<int> matchableTime(std::string_view text) {
    // The same rule reads the times of special days when the file is loaded.
    return clockTimeSeconds(text);
}

std::optional<int> matchableDay(std::string_view text) {
    for (int day = 0; day < kDaysInWeek; ++day) {
        if (text == weekdayName(day)) {
            return day;
        }
    }
    return std::nullopt;
}

bool Timetable::sounds() const {
    return requestsPerWeek() > 0;
}

std::int64_t Timetable::requestsPerWeek() const {
    // Counted in 64 bits: a large file's product does not fit an int.
    const std::int64_t days = std::accumulate(daysNamed.begin(), daysNamed.end(), std::int64_t{0});
    // Five day entries and four times give 20 requests; a weekday named twice counts twice.
    return days * static_cast<std::int64_t>(times.size());
}

Timetable timetableOf(const config& conf) {
    Timetable table;
    for (const std::string& time : conf.Times) {
        if (const auto seconds = matchableTime(time)) {
            table.times.push_back(*seconds);
        }
    }
    for (const std::string& day : conf.Days) {
        if (const auto weekday = matchableDay(day)) {
            // Index is within the array, as matchableDay gives only 0 to kDaysInWeek - 1.
            ++table.daysNamed[static_cast<std::size_t>(*weekday)];
        }
    }
    return table;
}

}  // namespace kolvo

// Calendar dates and local date-times, and the instants at which the local
// clock shows a given date and time (none in an hour the zone skips, two in an
// hour it repeats).
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "check/local_zone.hpp"

namespace kolvo {

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;

    // The date `count` days later (earlier when negative).
    CivilDate plusDays(int count) const;
    // 0 for Sunday to 6 for Saturday.
    int weekday() const;
    // YYYY-MM-DD.
    std::string text() const;
    // The same date in the standard library's calendar type.
    std::chrono::year_month_day calendarDate() const;
    // The date of a broken-down time.
    static CivilDate of(const std::tm& fields);
    // The date of a valid calendar date.
    static CivilDate of(const std::chrono::year_month_day& date);
};

inline constexpr int kSecondsPerDay = 86400;

// The zone's offset from UTC at an instant, in seconds (east positive).
std::int64_t utcOffsetAt(const LocalZone& zone, std::int64_t epochSeconds);

// Whether the zone's offset is the same throughout the days around `date`, so
// that every time of that date occurs exactly once.
bool steadyOffsetAround(const CivilDate& date, const LocalZone& zone);

// Every instant, in ascending order, at which the local clock reads `date` at
// `secondOfDay` (0 to 86399): one on an ordinary day, none inside an hour the
// zone skips, two inside an hour it repeats.
std::vector<std::int64_t> instantsAt(const CivilDate& date, int secondOfDay, const LocalZone& zone);

}  // namespace kolvo

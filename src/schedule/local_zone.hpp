// When the local clock shows a given date and time: the local time of any
// instant by the machine's time zone and its daylight-saving rules (what the
// schedule's clock will read then), and the instants at which it reads a
// given date and time (none in an hour the zone skips, two in an hour it repeats).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

namespace kolvo {

class LocalZone {
  public:
    virtual ~LocalZone() = default;
    // The local broken-down time at `epochSeconds` (seconds since 1970-01-01 UTC):
    // year, month, day, hour, minute, second and weekday.
    virtual std::tm at(std::int64_t epochSeconds) const = 0;
};

// The machine's zone, by the same conversion as the schedule's clock
// (localFieldsAt): the TZ variable and the system's zone database on POSIX,
// the Windows time zone (with the rules of the year in question) on Windows.
const LocalZone& machineZone();

// The zone's offset from UTC at an instant, in seconds (east positive).
std::int64_t utcOffsetAt(const LocalZone& zone, std::int64_t epochSeconds);

// Whether the zone's offset is the same throughout the days around `date`, so
// that every time of that date occurs exactly once.
bool steadyOffsetAround(const std::chrono::year_month_day& date, const LocalZone& zone);

// Every instant, in ascending order, at which the local clock reads `date` at
// `secondOfDay` (0 to 86399): one on an ordinary day, none inside an hour the
// zone skips, two inside an hour it repeats.
std::vector<std::int64_t> instantsAt(const std::chrono::year_month_day& date, int secondOfDay,
                                     const LocalZone& zone);

}  // namespace kolvo

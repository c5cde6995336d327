// The local time of any instant, by the machine's time zone and its
// daylight-saving rules: what the schedule's clock will read at that instant.
#pragma once

#include <cstdint>
#include <ctime>

namespace kolvo {

class LocalZone {
  public:
    virtual ~LocalZone() = default;
    // The local broken-down time at `epochSeconds` (seconds since 1970-01-01 UTC):
    // year, month, day, hour, minute, second and weekday.
    virtual std::tm at(std::int64_t epochSeconds) const = 0;
};

// The machine's zone, by the same conversion as the schedule's clock: the TZ
// variable and the system's zone database on POSIX, the Windows time zone
// (with the rules of the year in question) on Windows.
const LocalZone& machineZone();

// Seconds since 1970-01-01 UTC now, from the wall clock.
std::int64_t epochSecondsNow();

}  // namespace kolvo

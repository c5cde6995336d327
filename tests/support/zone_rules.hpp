// A time zone with at most one daylight-saving period a year, written as the
// rules of a POSIX TZ value ("CET-1CEST,M3.5.0,M10.5.0/3"): the same zone on
// every platform, whatever zone the machine or its C library is set to. Tests
// on POSIX systems check each one against the system's zone database.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kolvo::test {

struct ZoneRule {
    unsigned month;     // 1..12
    unsigned week;      // 1..4, 5 for the last
    unsigned weekday;   // 0 Sunday .. 6 Saturday
    std::int64_t time;  // seconds after local midnight, in the time in force before the change
};

struct ZoneRules {
    std::string name;                 // the zone database's name, e.g. Europe/Berlin
    std::int64_t standardOffset = 0;  // seconds east of UTC
    std::int64_t daylightOffset = 0;  // equal to standardOffset: no daylight saving
    ZoneRule daylightStart{};
    ZoneRule daylightEnd{};

    // Seconds east of UTC at an instant.
    std::int64_t offsetAt(std::int64_t epochSeconds) const;
    // The local broken-down time of an instant (tm_isdst set).
    std::tm fieldsAt(std::int64_t epochSeconds) const;
    // The instants of the year's two changes, in time order; none without daylight saving.
    std::vector<std::int64_t> changesIn(int year) const;
};

// Europe/Berlin, America/New_York, Australia/Lord_Howe (half-hour change),
// Asia/Tokyo (no daylight saving), as their rules stand since 2008.
const std::vector<ZoneRules>& realZoneRules();

}  // namespace kolvo::test

#include "check/civil_time.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kolvo {
namespace {

std::chrono::sys_days daysOf(const CivilDate& date) {
    return std::chrono::sys_days{date.calendarDate()};
}

// The fields of a broken-down time read as if they were UTC: local time minus
// this is the zone's offset from UTC.
std::int64_t fieldsAsUtc(const std::tm& fields) {
    const std::int64_t days = daysOf(CivilDate::of(fields)).time_since_epoch().count();
    return days * kSecondsPerDay + fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

}  // namespace

CivilDate CivilDate::plusDays(int count) const {
    return of(std::chrono::year_month_day{daysOf(*this) + std::chrono::days{count}});
}

int CivilDate::weekday() const {
    return static_cast<int>(std::chrono::weekday{daysOf(*this)}.c_encoding());
}

std::string CivilDate::text() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

std::chrono::year_month_day CivilDate::calendarDate() const {
    return std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
           std::chrono::day{static_cast<unsigned>(day)};
}

CivilDate CivilDate::of(const std::tm& fields) {
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
}

CivilDate CivilDate::of(const std::chrono::year_month_day& date) {
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

std::int64_t utcOffsetAt(const LocalZone& zone, std::int64_t epochSeconds) {
    return fieldsAsUtc(zone.at(epochSeconds)) - epochSeconds;
}

bool steadyOffsetAround(const CivilDate& date, const LocalZone& zone) {
    // Wide enough to hold every probe instantsAt makes for this date, whatever the offset.
    const std::int64_t midnight = daysOf(date).time_since_epoch().count() * kSecondsPerDay;
    return utcOffsetAt(zone, midnight - 3 * kSecondsPerDay) ==
           utcOffsetAt(zone, midnight + 4 * kSecondsPerDay);
}

std::vector<std::int64_t> instantsAt(const CivilDate& date, int secondOfDay,
                                     const LocalZone& zone) {
    const std::int64_t wanted =
        daysOf(date).time_since_epoch().count() * kSecondsPerDay + secondOfDay;
    // The zone's offsets a day before and a day after: a change of offset
    // around this time (daylight saving, a change of the zone's rules) shows as
    // two offsets. Each one that maps back onto the wanted reading gives an instant.
    std::vector<std::int64_t> found;
    for (const std::int64_t probe : {wanted - kSecondsPerDay, wanted + kSecondsPerDay}) {
        const std::int64_t candidate = wanted - utcOffsetAt(zone, probe);
        if (fieldsAsUtc(zone.at(candidate)) == wanted &&
            std::find(found.begin(), found.end(), candidate) == found.end()) {
            found.push_back(candidate);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace kolvo

// The plan: when the horn will sound next, computed from the timetable, the
// local zone and a given "now", the way the schedule's clock will read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/civil_time.hpp"
#include "check/local_zone.hpp"
#include "check/timetable.hpp"

namespace kolvo {

// What keeps a date silent whatever the timetable says: a short name of the
// cause ("holiday 2026-12-25"), nothing on a date that sounds as the timetable
// says. The timetable alone silences no date.
using SilentCivilDate = std::function<std::optional<std::string>(const CivilDate&)>;

struct PlanRequest {
    std::int64_t now = 0;    // seconds since 1970-01-01 UTC; only later instants count
    std::size_t count = 10;  // at most this many entries
    // Local dates looked at, today first: enough for a thousand weekly horns.
    int days = 7 * 1000 + 7;
    SilentCivilDate silent;  // empty: no date is silent
};

struct PlannedHorn {
    std::int64_t at = 0;  // the instant, seconds since 1970-01-01 UTC
    CivilDate date;       // the local date and time the clock reads then
    int secondOfDay = 0;
    std::int64_t requests = 0;  // horn requests sent in that second (repeats in the lists)
    bool repeatedHour = false;  // the clock reads this time twice that day
};

// A date on which the timetable has horn times after `now` but nothing sounds.
struct SilencedDate {
    CivilDate date;
    std::string cause;  // what SilentCivilDate named
};

struct Plan {
    std::vector<PlannedHorn> horns;  // earliest first, at most `count`
    // The silenced dates up to the last planned horn, earliest first (when
    // fewer than `count` horns were found: the first `count` in the days looked
    // at). Horn dates in a row that one cause silences, no horn between them,
    // are one entry: the first of them.
    std::vector<SilencedDate> silenced;
    // The last date looked at (whether or not it has horn times).
    std::optional<CivilDate> lookedUntil;
};

// The next horn instants after `now`, and the dates silenced before them.
Plan planHorns(const Timetable& table, const LocalZone& zone, const PlanRequest& request);

// How far away an instant is, as the plan shows it: "in 40 s", "in 2 h 14 min",
// "in 3 d 5 min" (whole units, zero units left out).
std::string untilText(std::int64_t seconds);

// HH:MM:SS of a second of the day.
std::string secondOfDayText(int secondOfDay);

}  // namespace kolvo

// The plan: when the horn will sound next, computed from the timetable, the
// local zone and a given "now", the way the schedule's clock will read it; and
// the plan as the check shows it, then the horn requests of a week on one line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console_logger.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/local_zone.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {

struct PlanRequest {
    std::int64_t now = 0;    // seconds since 1970-01-01 UTC; only later instants count
    std::size_t count = 10;  // at most this many entries
    // Local dates looked at, today first: enough for a thousand weekly horns.
    int days = 7 * 1000 + 7;
};

struct PlannedHorn {
    std::int64_t at = 0;               // the instant, seconds since 1970-01-01 UTC
    std::chrono::year_month_day date;  // the local date and time the clock reads then
    int secondOfDay = 0;
    std::int64_t requests = 0;  // horn requests sent in that second (repeats in the lists)
    bool repeatedHour = false;  // the clock reads this time twice that day
    bool special = false;       // one of a special day's own times
};

// A date on which the timetable has horn times after `now` but nothing sounds.
struct SilencedDate {
    std::chrono::year_month_day date;
    std::string cause;  // the entry that silences it, as DayTimes::cause names it
};

struct Plan {
    std::vector<PlannedHorn> horns;  // earliest first, at most `count`
    // The silenced dates up to the last planned horn, earliest first (when
    // fewer than `count` horns were found: the first `count` in the days looked
    // at). Horn dates in a row that one cause silences, no horn between them,
    // are one entry: the first of them.
    std::vector<SilencedDate> silenced;
    // The last date looked at (whether or not it has horn times).
    std::optional<std::chrono::year_month_day> lookedUntil;
};

// The next horn instants after `now`, each date with the times HornDays gives
// it (a special day its own), and the dates silenced before them: by a
// holiday or a silent special day.
Plan planHorns(const HornDays& days, const LocalZone& zone, const PlanRequest& request);
// The same for the timetable alone.
Plan planHorns(const Timetable& table, const LocalZone& zone, const PlanRequest& request);

// The first horn instant after `now` (seconds since 1970-01-01 UTC) no more
// than kDaysInYearAhead days later, each date with the times `days` gives it;
// nothing when there is none. Today's times already past do not count.
std::optional<std::int64_t> nextHornInComingYear(const HornDays& days, const LocalZone& zone,
                                                 std::int64_t now);

// How far away an instant is, as the plan shows it: "in 40 s", "in 2 h 14 min",
// "in 3 d 5 min" (whole units, zero units left out).
std::string untilText(std::int64_t seconds);

// "Next horn times" with one argument per planned horn and per silenced date,
// in date order (nothing when the plan is empty):
//   "Wednesday 2026-12-16: 08:00:00 (in 2 h 14 min)"
//   "Friday    2027-01-29: 08:00:00 (in 44 d 2 h 19 min), special"
//   "Thursday  2026-12-24: silent (holiday 2026-12-24..2027-01-06)"
void logPlan(const ConsoleLogger& log, const Plan& plan, std::int64_t now);

// "The horn sounds 15 times a week" (once, never): the requests of an
// ordinary week. When silent dates hold the first planned horn back by more
// than a week: "... from 2027-01-07 on"; when they silence every date the plan
// looked at: "The horn does not sound in the coming weeks" with why and the
// ordinary week.
void logWeekSummary(const ConsoleLogger& log, const Timetable& table, const Plan& plan,
                    std::int64_t now);

}  // namespace kolvo

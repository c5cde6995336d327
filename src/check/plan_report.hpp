// The plan as the check shows it: the next horn times, then the horn requests
// of a week on one line.
#pragma once

#include <cstdint>

#include "check/plan.hpp"
#include "check/timetable.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// "Next horn times" with one argument per planned horn and per silenced date,
// in date order (nothing when the plan is empty):
//   "Wednesday 2026-12-16: 08:00:00 (in 2 h 14 min)"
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

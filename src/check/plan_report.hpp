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

// "The horn sounds 15 times a week" (once, never).
void logWeekSummary(const ConsoleLogger& log, const Timetable& table);

}  // namespace kolvo

// The dates a configuration keeps silent whatever its timetable says: those its
// `holidays` entries cover, as the program's schedule decides them.
#pragma once

#include "check/plan.hpp"
#include "config/config.hpp"

namespace kolvo {

// Names the first entry under holidays that covers a date, as written:
// "holiday 2026-12-24..2027-01-06". Empty when no entry counts.
SilentCivilDate silentDatesOf(const config& conf);

}  // namespace kolvo

// The local date and time a log line is stamped with.
#pragma once

#include <ctime>

namespace kolvo {

// The wall clock now, broken down in the local time zone.
std::tm logClockNow();

}  // namespace kolvo

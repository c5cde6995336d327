// The line both programs write about the machine's clock: whether a time
// server keeps it. The horn is only as punctual as this clock. Information
// only: an unsynchronized clock changes nothing about what sounds.
#pragma once

#include "common/clock_sync.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// One INFO line:
//   "Clock kept by a time server"      Status, and Source when the system names one
//   "Clock not kept by a time server"  Why, Source when named, What to do
//   "Clock synchronization unknown"    Why
void logClockSync(const ClockSync& status, const ConsoleLogger& log);

}  // namespace kolvo

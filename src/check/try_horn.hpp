// --try: one horn request now, exactly as the schedule sends it, with the
// program's own log line, then for a failure the likely cause and what to do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/console_logger.hpp"
#include "horn/transport.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {

// Logs "Trying the horn: one request now" (with "Horn", the horn's label, when
// it has one), then sounds the horn once as sendTry does.
bool tryHorn(const HornTarget& horn, const std::string& timeOfDay, const ConsoleLogger& log,
             Transport& transport, const std::function<std::int64_t()>& wallClock);

// Sounds the horn once through `transport` (the process-wide one in the
// program) and logs the outcome; `timeOfDay` is the time of day the request logs.
// The proxy a failure concerns is the one the transport chose for the
// exchange. True when the horn answered 200. An answer whose Date header
// is more than kClockDifferenceBound from `wallClock` (read as the answer
// came) adds "One of the two clocks is off by ..." (horn_date.hpp). Each line
// carries "Horn", the horn's label, last when it has one.
bool sendTry(const HornTarget& horn, const std::string& timeOfDay, const ConsoleLogger& log,
             Transport& transport, const std::function<std::int64_t()>& wallClock);

}  // namespace kolvo

// --try: one horn request now, exactly as the schedule sends it, with the
// program's own log line, then for a failure the likely cause and what to do.
#pragma once

#include <string>

#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "horn/transport.hpp"

namespace kolvo {

// Sounds the horn once through `transport` (the process-wide one in the
// program) and logs the outcome; `timeOfDay` is the time of day the request logs.
// The proxy a failure concerns is the one the transport chose for the
// exchange. True when the horn answered 200.
bool tryHorn(const config& conf, const std::string& timeOfDay, const ConsoleLogger& log,
             Transport& transport);

}  // namespace kolvo

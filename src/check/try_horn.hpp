// --try: one horn request now, exactly as the schedule sends it, with the
// program's own log line, then for a failure the likely cause and what to do.
#pragma once

#include <string>

#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "horn/transport.hpp"

namespace kolvo {

// Sounds the horn once through `transport` (the process-wide one in the
// program) and logs the outcome; `ctime` is the time of day the request logs.
// `proxy` is the proxy the request goes through, empty for none. True when the
// horn answered 200.
bool tryHorn(const config& conf, const std::string& ctime, const std::string& proxy,
             const ConsoleLogger& log, Transport& transport);

// The proxy that the process-wide transport uses for the url setting, with any
// password in it masked; empty for none or an address that does not parse.
std::string proxyForHorn(const config& conf);

}  // namespace kolvo

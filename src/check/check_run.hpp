// One run of the check: load, findings, plan, and with --try one horn request.
#pragma once

#include <cstdint>
#include <functional>

#include "check/options.hpp"
#include "common/clock_sync.hpp"
#include "console/console_logger.hpp"
#include "horn/transport.hpp"
#include "schedule/local_zone.hpp"

namespace kolvo {

// Exit status of the check.
inline constexpr int kCheckClean = 0;     // nothing keeps a horn from sounding
inline constexpr int kCheckFindings = 1;  // an error finding, or --try failed
inline constexpr int kCheckUnusable = 2;  // the file could not be read or decoded; bad usage

// What a run needs from outside: the program's are the machine's zone, the
// wall clock, the process-wide transport, the program's logger settings and
// the machine's clock status.
struct CheckSetup {
    const LocalZone& zone;
    std::int64_t now = 0;  // seconds since 1970-01-01 UTC
    Transport& transport;
    LoggerSettings logger;
    // Whether a time server keeps the clock; empty: no clock line.
    ClockSyncReader clockSync = {};
    // The wall clock (seconds since 1970-01-01 UTC) as --try's answer comes,
    // to compare with the horn's Date header; empty: `now`.
    std::function<std::int64_t()> wallClock = {};
};

// Runs the check the options ask for (not --help) and returns its exit status.
int runCheck(const CheckOptions& options, const CheckSetup& setup);

}  // namespace kolvo

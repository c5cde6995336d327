// One run of the check: load, findings, plan, and with --try a request to
// each horn (try_horns.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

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
    // to compare with the horn's Date header; empty: `now`. Read from the
    // thread of each horn when --try tries several.
    std::function<std::int64_t()> wallClock = {};
    // A transport of its own for each horn when --try tries several at once;
    // empty: they all go through `transport`, which must then take exchanges
    // from several threads at once. One horn always goes through `transport`.
    std::function<std::unique_ptr<Transport>()> hornTransport = {};
};

// Runs the check the options ask for (not --help) and returns its exit status.
// With --try NAME, when the file gives horns and none is named NAME, it writes
// only the command-line error "kolvo-check: no horn is named "NAME": the horns
// under horns are named "a" and "b"" (or ": no horn in the file has a name
// (--try alone tries every horn)") and the usage hint, and returns kCheckUnusable.
int runCheck(const CheckOptions& options, const CheckSetup& setup);

}  // namespace kolvo

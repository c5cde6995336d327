// The schedule loop run over a stretch of the fake clock (UTC as local time):
// the horn calls it made and the lines it logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/loop/schedule_loop.hpp"
#include "console/console_startup.hpp"
#include "schedule/calendar.hpp"
#include "support/capture_output.hpp"
#include "support/fake_schedule_clock.hpp"

namespace kolvo::test {

struct ScheduleRun {
    std::vector<std::string> sounded;  // "YYYY-MM-DD HH:MM:SS" of each horn call
    std::vector<std::string> lines;    // each line logged, without colour, past its time stamp
};

// One line per entry, without colour, whatever its length.
inline LoggerSettings wideLoggerSettings(CaptureOutput& out) {
    LoggerSettings settings = defaultLoggerSettings();
    settings.level = kLevelTrace;
    settings.output = &out;
    settings.consoleWidth = [] { return 200; };
    settings.maxWidth = 200;
    return settings;
}

// Runs the loop on `conf` from `start` (seconds since 1970, just past the
// second) for `seconds`; `clock` may be set up further (onSleep) by `prepare`.
template <class Prepare>
ScheduleRun runScheduleOver(const config& conf, std::int64_t start, std::int64_t seconds,
                            Prepare&& prepare) {
    FakeScheduleClock clock(start * kNs + 2'000'000, seconds * kNs);
    prepare(clock);
    ScopedConsoleDecisions plain{ConsoleDecisions{false, false, false}};
    CaptureOutput out;
    const ConsoleLogger log(wideLoggerSettings(out));
    ScheduleRun run;
    try {
        runSchedule(
            conf, log, clock,
            [&](const HornTarget&, const std::string& ctime, const ConsoleLogger&) {
                run.sounded.push_back(isoDateText(dateOf(clock.now().fields)) + " " + ctime);
            });
    } catch (const StopLoop&) {
    }
    for (const std::string& write : out.writes()) {
        // Past the time stamp, which the logger takes from the real clock.
        run.lines.push_back(write.substr(20));
    }
    return run;
}

inline ScheduleRun runScheduleOver(const config& conf, std::int64_t start, std::int64_t seconds) {
    return runScheduleOver(conf, start, seconds, [](FakeScheduleClock&) {});
}

}  // namespace kolvo::test

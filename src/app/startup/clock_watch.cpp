/*
 * Reads the clock status at most once per interval and logs it only when it differs from the last
 * one logged.
 */
#include "app/startup/clock_watch.hpp"

#include "schedule/clock_lines.hpp"

namespace kolvo {

void ClockWatch::poll(std::chrono::nanoseconds steady, const ConsoleLogger& log) {
    if (last_ && steady - readAt_ < kClockSyncInterval) {
        return;
    }
    ClockSync now = read_();
    // Set before the comparison, so an unchanged status also starts a new interval.
    readAt_ = steady;
    if (last_ && *last_ == now) {
        return;
    }
    logClockSync(now, log);
    last_ = std::move(now);
}

}  // namespace kolvo

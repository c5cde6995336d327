#include <time.h>

#include "console/log_clock.hpp"

namespace kolvo {

std::tm logClockNow() {
    // The precise wall clock: time() may read a coarse clock that lags the
    // schedule's reading by a few milliseconds, which just after a second
    // begins would stamp a horn line with the second before.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

}  // namespace kolvo

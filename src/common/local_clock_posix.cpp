#include <cerrno>
#include <ctime>

#include "common/local_clock.hpp"

namespace kolvo {

LocalTime localTimeNow() {
    // localtime_r reads the zone once per process; tzset looks again: a changed
    // TZ, or with TZ unset a changed /etc/localtime (the C library compares its
    // file identity and modification time, one stat, and reads it only when it
    // changed). So a change of the system zone counts from the next reading on.
    tzset();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    LocalTime result;
    result.epochSeconds = now.tv_sec;
    result.nanosecond = static_cast<std::int32_t>(now.tv_nsec);
    result.fields = localFieldsAt(now.tv_sec);
    return result;
}

std::tm localFieldsAt(std::int64_t epochSeconds) {
    const auto seconds = static_cast<time_t>(epochSeconds);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

std::chrono::nanoseconds steadyNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void sleepFor(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    // An absolute deadline on the monotonic clock: a signal handler cutting the
    // sleep short does not stretch it, and wall clock changes do not touch it.
    const std::chrono::nanoseconds deadline = steadyNow() + duration;
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline.count() / 1'000'000'000);
    until.tv_nsec = static_cast<long>(deadline.count() % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace kolvo

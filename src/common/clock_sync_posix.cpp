/*
 * Makes one read-only adjtimex call and turns its return value and status bits into a ClockSync,
 * with source left empty in every case.
 */
#include <sys/timex.h>

#include <cerrno>
#include <cstring>

#include "common/clock_sync.hpp"

namespace kolvo {

ClockSync machineClockSync() {
    timex status{};  // modes 0: read only, allowed to any user
    const int state = adjtimex(&status);
    if (state == -1) {
        return {ClockSync::State::kUnknown, "",
                std::string("the kernel did not give its synchronization status: ") +
                    std::strerror(errno),
                ""};
    }
    // Either sign alone is enough: a return value other than TIME_ERROR still counts as
    // unsynchronized while STA_UNSYNC is set.
    if (state == TIME_ERROR || (status.status & STA_UNSYNC) != 0) {
        return {ClockSync::State::kNotSynchronized, "",
                "the kernel reports the clock unsynchronized",
                "turn on time synchronization (timedatectl set-ntp true, or install chrony); in a "
                "container, on the host"};
    }
    return {ClockSync::State::kSynchronized, "", "the kernel reports the clock synchronized", ""};
}

}  // namespace kolvo

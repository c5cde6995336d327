#include <windows.h>

#include "common/system_time_win32.hpp"
#include "console/log_clock.hpp"

namespace kolvo {

// The Windows zone and its daylight-saving rules, as the rest of the program
// sees them, rather than the C runtime's TZ variable. The precise system time:
// the ordinary one advances only at the timer tick and can lag the schedule's
// reading into the second before.
std::tm logClockNow() {
    FILETIME utc{};
    FILETIME localFile{};
    SYSTEMTIME local{};
    GetSystemTimePreciseAsFileTime(&utc);
    if (!FileTimeToLocalFileTime(&utc, &localFile) || !FileTimeToSystemTime(&localFile, &local)) {
        GetLocalTime(&local);
    }
    return brokenDownTime(local);
}

}  // namespace kolvo

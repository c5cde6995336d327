#include <windows.h>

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
    std::tm fields{};
    fields.tm_year = local.wYear - 1900;
    fields.tm_mon = local.wMonth - 1;
    fields.tm_mday = local.wDay;
    fields.tm_hour = local.wHour;
    fields.tm_min = local.wMinute;
    fields.tm_sec = local.wSecond;
    fields.tm_wday = local.wDayOfWeek;
    fields.tm_isdst = -1;
    return fields;
}

}  // namespace kolvo

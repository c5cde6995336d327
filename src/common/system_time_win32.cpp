#include "common/system_time_win32.hpp"

#include <chrono>

namespace kolvo {
namespace {

int dayOfYear(int year, int month, int day) {  // month 1..12; result 0..365
    const std::chrono::year y{year};
    const std::chrono::sys_days date{y / std::chrono::month{static_cast<unsigned>(month)} /
                                     std::chrono::day{static_cast<unsigned>(day)}};
    const std::chrono::sys_days newYear{y / std::chrono::January / 1};
    return static_cast<int>((date - newYear).count());
}

}  // namespace

std::tm brokenDownTime(const SYSTEMTIME& time) {
    std::tm fields{};
    fields.tm_year = time.wYear - 1900;
    fields.tm_mon = time.wMonth - 1;
    fields.tm_mday = time.wDay;
    fields.tm_hour = time.wHour;
    fields.tm_min = time.wMinute;
    fields.tm_sec = time.wSecond;
    fields.tm_wday = time.wDayOfWeek;
    fields.tm_yday = dayOfYear(time.wYear, time.wMonth, time.wDay);
    fields.tm_isdst = -1;
    return fields;
}

}  // namespace kolvo

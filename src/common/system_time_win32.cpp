#include "common/system_time_win32.hpp"

namespace kolvo {
namespace {

int dayOfYear(int year, int month, int day) {  // month 1..12; result 0..365
    static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kBefore[month - 1] + day - 1 + (leap && month > 2 ? 1 : 0);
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

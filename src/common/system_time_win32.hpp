// Windows' SYSTEMTIME as the broken-down time the rest of the program uses.
#pragma once

#include <windows.h>

#include <ctime>

namespace kolvo {

// Date, time of day, weekday and day of the year; tm_isdst is -1 (unknown).
std::tm brokenDownTime(const SYSTEMTIME& time);

}  // namespace kolvo

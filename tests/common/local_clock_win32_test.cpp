#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "common/local_clock.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;

long long secondsOfDay(const SYSTEMTIME& t) {
    return t.wHour * 3600LL + t.wMinute * 60 + t.wSecond;
}

TEST(LocalClockWindows, AgreesWithTheSystemLocalTime) {
    // The system's own local time around the reading; a second may tick between.
    SYSTEMTIME before{};
    GetLocalTime(&before);
    const LocalTime now = localTimeNow();
    SYSTEMTIME after{};
    GetLocalTime(&after);

    const std::tm& tm = now.fields;
    const long long ours = tm.tm_hour * 3600LL + tm.tm_min * 60 + tm.tm_sec;
    const bool sameDay = before.wDay == after.wDay;
    if (sameDay) {
        EXPECT_GE(ours, secondsOfDay(before));
        EXPECT_LE(ours, secondsOfDay(after));
        EXPECT_EQ(tm.tm_year + 1900, before.wYear);
        EXPECT_EQ(tm.tm_mon + 1, before.wMonth);
        EXPECT_EQ(tm.tm_mday, before.wDay);
        EXPECT_EQ(tm.tm_wday, before.wDayOfWeek);
    }

    // The weekday and day of the year follow from the date.
    using namespace std::chrono;
    const year_month_day date{year{tm.tm_year + 1900}, month{unsigned(tm.tm_mon + 1)},
                              day{unsigned(tm.tm_mday)}};
    EXPECT_EQ(static_cast<unsigned>(tm.tm_wday), weekday{sys_days{date}}.c_encoding());
    const sys_days newYear{year{tm.tm_year + 1900} / January / 1};
    EXPECT_EQ(tm.tm_yday, (sys_days{date} - newYear).count());

    // The instant is UTC seconds since 1970, with the offset of a real zone.
    const long long utc = static_cast<long long>(std::time(nullptr));
    EXPECT_LE(std::llabs(now.epochSeconds - utc), 2);
    EXPECT_GE(now.nanosecond, 0);
    EXPECT_LT(now.nanosecond, 1'000'000'000);
    const long long localSeconds =
        duration_cast<seconds>(sys_days{date}.time_since_epoch()).count() + ours;
    const long long offset = localSeconds - now.epochSeconds;
    EXPECT_EQ(offset % 60, 0);
    EXPECT_LE(std::llabs(offset), 14 * 3600);
}

TEST(LocalClockWindows, SteadyClockAndSleep) {
    const std::chrono::nanoseconds start = steadyNow();
    sleepFor(30ms);
    const std::chrono::nanoseconds slept = steadyNow() - start;
    EXPECT_GE(slept, 30ms);
    EXPECT_LT(slept, 10s);  // bounded, not a timing goal

    const std::chrono::nanoseconds before = steadyNow();
    sleepFor(0ns);
    sleepFor(-5ms);
    EXPECT_GE(steadyNow(), before);
}

}  // namespace
}  // namespace kolvo

// Dates and times of the UTC calendar for tests: an instant as broken-down
// fields, and back.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kolvo::test {

// Broken-down UTC fields of an instant (tm_isdst 0).
inline std::tm utcFields(std::int64_t epochSeconds) {
    using namespace std::chrono;
    const sys_seconds instant{seconds(epochSeconds)};
    const sys_days day = floor<days>(instant);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> tod{instant - day};
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = static_cast<int>(tod.hours().count());
    tm.tm_min = static_cast<int>(tod.minutes().count());
    tm.tm_sec = static_cast<int>(tod.seconds().count());
    tm.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    tm.tm_yday = static_cast<int>((day - sys_days{ymd.year() / January / 1}).count());
    return tm;
}

// Epoch seconds of a date and time (UTC).
inline std::int64_t utcSeconds(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    using namespace std::chrono;
    const sys_days day{year{y} / month{m} / d};
    return (day.time_since_epoch() + hours(hh) + minutes(mm) + seconds(ss)) / seconds(1);
}

}  // namespace kolvo::test

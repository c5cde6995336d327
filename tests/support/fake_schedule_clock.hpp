// A schedule clock for tests: time moves only when the loop sleeps or a test
// advances it, so a year of passes runs in seconds. Local time comes from a
// zone function of the system clock's second (UTC by default).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "app/schedule.hpp"

namespace kolvo::test {

inline constexpr std::int64_t kNs = 1'000'000'000;

// Thrown by the clock to end the loop, which never returns by itself.
struct StopLoop {};

// Broken-down UTC fields of an instant.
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

class FakeScheduleClock : public ScheduleClock {
  public:
    using Zone = std::function<std::tm(std::int64_t epochSeconds)>;

    // Starts at `startWallNs` on the system clock; stops the loop by throwing
    // StopLoop once the steady clock passes `limitNs`.
    FakeScheduleClock(std::int64_t startWallNs, std::int64_t limitNs, Zone zoneOf = utcFields)
        : wall(startWallNs), limit(limitNs), zone(std::move(zoneOf)) {}

    LocalTime now() override {
        LocalTime t;
        t.epochSeconds = wall >= 0 ? wall / kNs : -((-wall + kNs - 1) / kNs);
        t.nanosecond = static_cast<std::int32_t>(wall - t.epochSeconds * kNs);
        if (t.epochSeconds != cachedSecond_) {
            cachedSecond_ = t.epochSeconds;
            cachedFields_ = zone(t.epochSeconds);
        }
        t.fields = cachedFields_;
        return t;
    }

    std::chrono::nanoseconds steady() override { return std::chrono::nanoseconds(steadyNs); }

    void sleep(std::chrono::nanoseconds d) override {
        if (recordSleeps) {
            sleeps.push_back(d);
        }
        std::int64_t slept = d.count();
        if (onSleep) {
            slept = onSleep(slept);
        }
        advance(slept);
    }

    // Time passing while the program runs (a pass, a horn request).
    void advance(std::int64_t ns) {
        wall += ns;
        steadyNs += ns;
        if (steadyNs > limit) {
            throw StopLoop{};
        }
    }

    std::int64_t wall;
    std::int64_t steadyNs = 0;
    std::int64_t limit;
    Zone zone;
    bool recordSleeps = true;
    std::vector<std::chrono::nanoseconds> sleeps;
    // Given the requested sleep, returns how long it really lasts.
    std::function<std::int64_t(std::int64_t)> onSleep;

  private:
    std::int64_t cachedSecond_ = INT64_MIN;
    std::tm cachedFields_{};
};

}  // namespace kolvo::test

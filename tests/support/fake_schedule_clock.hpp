// A schedule clock for tests: time moves only when the loop sleeps or a test
// advances it, so a year of passes runs in seconds. Local time comes from a
// zone function of the system clock's second (UTC by default).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "app/loop/schedule_loop.hpp"
#include "support/utc_calendar.hpp"

namespace kolvo::test {

inline constexpr std::int64_t kNs = 1'000'000'000;

// Thrown by the clock to end the loop, which never returns by itself.
struct StopLoop {};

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

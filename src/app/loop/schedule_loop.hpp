// The schedule loop and the clock it runs on: once a second, compare the local
// time and weekday with the configured lists and sound the horn at every match.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/loop/horn_requests.hpp"
#include "app/loop/service_hooks.hpp"
#include "common/local_clock.hpp"
#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "schedule/horn_days.hpp"

namespace kolvo {

// The clocks and sleeper the loop runs on; the real one is systemScheduleClock().
class ScheduleClock {
  public:
    virtual ~ScheduleClock() = default;
    // The system clock (epochSeconds, nanosecond) and local time (fields) of one instant.
    virtual LocalTime now() = 0;
    // A clock that never goes back, ignores changes to the system clock and
    // does not count time the machine spends asleep where the platform allows.
    virtual std::chrono::nanoseconds steady() = 0;
    virtual void sleep(std::chrono::nanoseconds duration) = 0;
};

ScheduleClock& systemScheduleClock();

// How far past the start of a second a pass is aimed: enough to stay past the
// boundary while the wall clock is slewed against the steady one (at most
// 0.5 ms a second); an early wake is caught by the same-second guard anyway.
inline constexpr std::chrono::nanoseconds kPassMargin = std::chrono::milliseconds(1);

// The wait from a point `nanosecond` into a second to just past the start of the next one.
std::chrono::nanoseconds waitForNextSecond(std::int32_t nanosecond);

// Runs `pass` once in each second of the clock, just after the second begins,
// never twice in the same second. Returns once `stop` says so, asked before
// every pass and after each wait; without `stop` it never returns (tests stop
// it by throwing).
void runEverySecond(ScheduleClock& clock, const std::function<void(const LocalTime&)>& pass,
                    const std::function<bool()>& stop = {});

// Hooks that do nothing: the console program's.
ServiceHooks& noServiceHooks();

// A configuration to run from the next second on.
struct ConfigSwap {
    ConfigSwap(config next, std::optional<std::chrono::nanoseconds> since = std::nullopt,
               std::shared_ptr<const HornDays> indexed = nullptr)
        : conf(std::move(next)), noticed(since), days(std::move(indexed)) {}

    config conf;
    // The steady clock at the end of the pass that first saw its file saved
    // (or a reload asked for): the horn times it has from that pass's second
    // on that the old one did not sound are reported missed. Nothing: none are.
    std::optional<std::chrono::nanoseconds> noticed;
    // The dates of `conf` indexed away from the loop's thread, so that a large
    // file holds up no pass; nothing: the loop indexes them.
    std::shared_ptr<const HornDays> days;
};

// Asked once a pass, after the second was served, with the steady clock: the
// configuration to run from the next second on, or nothing to keep the one
// that runs (config_reload.hpp decides).
using ConfigUpdate = std::function<std::optional<ConfigSwap>(std::chrono::nanoseconds steady)>;

// At a match every horn of the running configuration (hornsOf) gets its
// requests for that second, all started together off the loop's thread
// (horn_requests.hpp); a horn whose earlier request still runs gets none, and
// that time is reported missed for it alone. A new configuration counts from
// the next second on; requests of the old one under way go on to their end.
// Returns only when `hooks` asks it to stop: at the end of the pass under way,
// without loading a new configuration, once the requests under way have ended
// (each within its own deadline); no request starts after the stop is asked.
void runSchedule(const config& conf, const ConsoleLogger& log,
                 ServiceHooks& hooks = noServiceHooks(), const ConfigUpdate& update = {});
// The loop with its seams: the clock, what a match does for each horn (run on
// the loop's thread, one request after another, so that a request's time is
// the fake clock's) and where a new configuration comes from.
void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 const HornAction& horn, ServiceHooks& hooks = noServiceHooks(),
                 const ConfigUpdate& update = {});
// The same with the requests run by `requests`, whose stop question should
// be `hooks`'s.
void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 HornRequests& requests, ServiceHooks& hooks = noServiceHooks(),
                 const ConfigUpdate& update = {});

}  // namespace kolvo

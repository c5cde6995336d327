#include "app/schedule_loop.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "app/holiday_silence.hpp"
#include "app/missed_times.hpp"
#include "schedule/sound_horn.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {

namespace {

class SystemScheduleClock : public ScheduleClock {
  public:
    LocalTime now() override { return localTimeNow(); }
    std::chrono::nanoseconds steady() override { return steadyNow(); }
    void sleep(std::chrono::nanoseconds duration) override { sleepFor(duration); }
};

// One pass, with the moment its last horn request ended.
PassRecord servePass(const config& conf, const LocalTime& now, const ConsoleLogger& log,
                     ScheduleClock& clock, const HornAction& horn) {
    PassRecord record{now, clock.steady(), {}};
    schedulePass(conf, now, log,
                 [&](const config& c, const std::string& ctime, const ConsoleLogger& l) {
                     horn(c, ctime, l);
                     record.requestsEnd = clock.steady() - record.steady;
                 });
    return record;
}

}  // namespace

ScheduleClock& systemScheduleClock() {
    static SystemScheduleClock clock;
    return clock;
}

void schedulePass(const config& conf, const LocalTime& now, const ConsoleLogger& log,
                  const HornAction& horn) {
    const std::string ctime = timeOfDayText(now.fields);
    const std::string_view cday = weekdayName(now.fields.tm_wday);
    // Every pair matches with the same call, so the times are compared once a
    // pass, not once for each matching day: a pass costs the lists' length,
    // not their product.
    const auto times = std::count(conf.Times.begin(), conf.Times.end(), ctime);
    if (times == 0) {
        return;
    }
    for (const std::string& day : conf.Days) {
        if (day != cday) {
            continue;
        }
        for (std::ptrdiff_t i = 0; i < times; ++i) {
            horn(conf, ctime, log);
        }
    }
}

std::chrono::nanoseconds waitForNextSecond(std::int32_t nanosecond) {
    constexpr std::int32_t kSecond = 1'000'000'000;
    if (nanosecond < 0 || nanosecond >= kSecond) {
        nanosecond = 0;
    }
    return std::chrono::nanoseconds(kSecond - nanosecond) + kPassMargin;
}

void runEverySecond(ScheduleClock& clock, const std::function<void(const LocalTime&)>& pass,
                    const std::function<bool()>& stop) {
    bool first = true;
    std::int64_t lastSecond = 0;
    while (!(stop && stop())) {
        const LocalTime now = clock.now();
        if (!first && now.epochSeconds == lastSecond) {
            // Woke early (or the clock stepped back within the second): this
            // second has had its pass.
            clock.sleep(waitForNextSecond(now.nanosecond));
            continue;
        }
        first = false;
        lastSecond = now.epochSeconds;
        pass(now);
        // The wait is taken from the wall clock but slept on the steady one, so
        // it never exceeds a second and a bit whatever the wall clock does meanwhile.
        clock.sleep(waitForNextSecond(clock.now().nanosecond));
    }
}

ServiceHooks& noServiceHooks() {
    static ServiceHooks none;
    return none;
}

namespace {

// A configuration as the loop runs it: the record, its holidays and the dates
// on which a time is not missed. Made anew for each configuration loaded; the
// record itself lives as long as this.
class RunningConfig {
  public:
    RunningConfig(const config& conf, const SilentDate& silent)
        : conf_(conf),
          holidays_(conf_),
          // Read once: each report then costs a few searches, whatever the lists hold.
          missedCounter_(conf_),
          // A time that a holiday silences is not missed. Without holidays the
          // missed times are counted in closed form, so no predicate is passed then.
          silentOrHoliday_(eitherSilent(holidays_.silentDates(), silent)) {}
    RunningConfig(const RunningConfig&) = delete;  // the holidays may point into this

    const config& conf() const { return conf_; }
    HolidaySilence& holidays() { return holidays_; }
    const MissedTimeCounter& missedCounter() const { return missedCounter_; }
    const SilentDate& silentOrHoliday() const { return silentOrHoliday_; }

  private:
    const config& conf_;
    HolidaySilence holidays_;
    MissedTimeCounter missedCounter_;
    SilentDate silentOrHoliday_;
};

}  // namespace

void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 const HornAction& horn, const SilentDate& silent, ServiceHooks& hooks,
                 const ConfigUpdate& update) {
    auto running = std::make_unique<RunningConfig>(conf, silent);
    std::unique_ptr<const config> reloaded;  // the record loaded last, once there is one
    std::optional<PassRecord> previous;
    runEverySecond(
        clock,
        [&](const LocalTime& now) {
            // The horn first: reporting what was missed must not make this time late.
            const PassRecord current = running->holidays().silences(now, log)
                                           ? PassRecord{now, clock.steady(), {}}
                                           : servePass(running->conf(), now, log, clock, horn);
            if (previous) {
                reportMissedTimes(running->missedCounter(), log, *previous, current,
                                  running->silentOrHoliday());
            }
            previous = current;
            hooks.passDone();
            // Last: a new configuration counts from the next second, and the gap
            // behind it belongs to the old one.
            if (update) {
                if (std::optional<config> next = update(clock.steady())) {
                    auto fresh = std::make_unique<const config>(std::move(*next));
                    running = std::make_unique<RunningConfig>(*fresh, silent);
                    reloaded = std::move(fresh);
                    previous.reset();
                }
            }
        },
        [&] { return hooks.stopRequested(); });
}

void runSchedule(const config& conf, const ConsoleLogger& log, ServiceHooks& hooks,
                 const ConfigUpdate& update) {
    runSchedule(
        conf, log, systemScheduleClock(),
        [](const config& c, const std::string& ctime, const ConsoleLogger& l) {
            soundHorn(c, ctime, l);
        },
        {}, hooks, update);
}

}  // namespace kolvo

#include "app/schedule_loop.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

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

void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 const HornAction& horn, const SilentDate& silent, ServiceHooks& hooks) {
    HolidaySilence holidays(conf);
    // Read once: each report then costs a few searches, whatever the lists hold.
    const MissedTimeCounter missedCounter(conf);
    // A time that a holiday silences is not missed. Without holidays the
    // missed times are counted in closed form, so no predicate is passed then.
    const SilentDate silentOrHoliday = eitherSilent(holidays.silentDates(), silent);
    std::optional<PassRecord> previous;
    runEverySecond(
        clock,
        [&](const LocalTime& now) {
            // The horn first: reporting what was missed must not make this time late.
            const PassRecord current = holidays.silences(now, log)
                                           ? PassRecord{now, clock.steady(), {}}
                                           : servePass(conf, now, log, clock, horn);
            if (previous) {
                reportMissedTimes(missedCounter, log, *previous, current, silentOrHoliday);
            }
            previous = current;
            hooks.passDone();
        },
        [&] { return hooks.stopRequested(); });
}

void runSchedule(const config& conf, const ConsoleLogger& log, ServiceHooks& hooks) {
    runSchedule(
        conf, log, systemScheduleClock(),
        [](const config& c, const std::string& ctime, const ConsoleLogger& l) {
            soundHorn(c, ctime, l);
        },
        {}, hooks);
}

}  // namespace kolvo

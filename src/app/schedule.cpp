#include "app/schedule.hpp"

#include <array>
#include <cstdio>
#include <optional>

#include "app/holiday_silence.hpp"
#include "config/holidays.hpp"
#include "horn/sound_horn.hpp"

namespace kolvo {

namespace {

class SystemScheduleClock : public ScheduleClock {
  public:
    LocalTime now() override { return localTimeNow(); }
    std::chrono::nanoseconds steady() override { return steadyNow(); }
    void sleep(std::chrono::nanoseconds duration) override { sleepFor(duration); }
};

PassClocks passClocks(const PassRecord& pass) {
    return PassClocks{
        localSeconds(pass.at.fields),
        std::chrono::seconds(pass.at.epochSeconds) + std::chrono::nanoseconds(pass.at.nanosecond),
        pass.steady};
}

// One pass, with the time its horn requests took.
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

std::string timeOfDayText(const std::tm& fields) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.tm_hour, fields.tm_min,
                  fields.tm_sec);
    return text;
}

std::string_view weekdayName(int wday) {
    static constexpr std::array<std::string_view, 7> names = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    if (wday < 0 || wday >= static_cast<int>(names.size())) {
        return {};
    }
    return names[static_cast<std::size_t>(wday)];
}

void schedulePass(const config& conf, const LocalTime& now, const ConsoleLogger& log,
                  const HornAction& horn) {
    const std::string ctime = timeOfDayText(now.fields);
    const std::string_view cday = weekdayName(now.fields.tm_wday);
    for (const std::string& day : conf.Days) {
        if (day != cday) {
            continue;
        }
        for (const std::string& time : conf.Times) {
            if (time == ctime) {
                horn(conf, ctime, log);
            }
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

void runEverySecond(ScheduleClock& clock, const std::function<void(const LocalTime&)>& pass) {
    bool first = true;
    std::int64_t lastSecond = 0;
    for (;;) {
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

void reportMissedTimes(const MissedTimeCounter& counter, const ConsoleLogger& log,
                       const PassRecord& previous, const PassRecord& current,
                       const SilentDate& silent) {
    const PassClocks before = passClocks(previous);
    const PassClocks after = passClocks(current);
    if (after.local - before.local <= 1) {
        return;
    }
    const MissedTimes missed =
        counter.between(before.local, after.local, kMissedLinesShown, silent);
    if (missed.total == 0) {
        return;
    }
    const std::string cause(missedCauseText(missedCause(before, after, previous.requestsEnd)));
    for (const MissedTime& time : missed.listed) {
        log.error("Missed horn time", {{"Day", std::string(time.day)},
                                       {"Date", isoDateText(time.date)},
                                       {"Time", std::string(time.time)},
                                       {"Cause", cause}});
    }
    if (missed.total > missed.listed.size()) {
        // A gap too long to look at each date: the count is a lower bound.
        const std::string count = std::to_string(missed.total - missed.listed.size());
        log.error("More missed horn times",
                  {{"Count", missed.atLeast ? "at least " + count : count}, {"Cause", cause}});
    }
}

void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 const HornAction& horn, const SilentDate& silent) {
    HolidaySilence holidays(conf);
    // Read once: each report then costs a few searches, whatever the lists hold.
    const MissedTimeCounter missedCounter(conf);
    // A time that a holiday silences is not missed. Without holidays the
    // missed times are counted in closed form, so no predicate is passed then.
    SilentDate silentOrHoliday = silent;
    if (!holidays.empty()) {
        silentOrHoliday = [&](const std::chrono::year_month_day& date) {
            return holidays.holidayOn(date) != nullptr || (silent && silent(date));
        };
    }
    std::optional<PassRecord> previous;
    runEverySecond(clock, [&](const LocalTime& now) {
        // The horn first: reporting what was missed must not make this time late.
        const PassRecord current = holidays.silences(now, log)
                                       ? PassRecord{now, clock.steady(), {}}
                                       : servePass(conf, now, log, clock, horn);
        if (previous) {
            reportMissedTimes(missedCounter, log, *previous, current, silentOrHoliday);
        }
        previous = current;
    });
}

void runSchedule(const config& conf, const ConsoleLogger& log) {
    runSchedule(conf, log, systemScheduleClock(),
                [](const config& c, const std::string& ctime, const ConsoleLogger& l) {
                    soundHorn(c, ctime, l);
                });
}

}  // namespace kolvo

#include "app/schedule.hpp"

#include <array>
#include <cstdio>

#include "app/holiday_silence.hpp"
#include "horn/sound_horn.hpp"

namespace kolvo {

namespace {

class SystemScheduleClock : public ScheduleClock {
  public:
    LocalTime now() override { return localTimeNow(); }
    void sleep(std::chrono::nanoseconds duration) override { sleepFor(duration); }
};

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

void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 const HornAction& horn) {
    HolidaySilence holidays(conf);
    runEverySecond(clock, [&](const LocalTime& now) {
        if (holidays.silences(now, log)) {
            return;
        }
        schedulePass(conf, now, log, horn);
    });
}

void runSchedule(const config& conf, const ConsoleLogger& log) {
    runSchedule(conf, log, systemScheduleClock(),
                [](const config& c, const std::string& ctime, const ConsoleLogger& l) {
                    soundHorn(c, ctime, l);
                });
}

}  // namespace kolvo

/*
 * Drives the horn from the timetable, one pass for each second the wall clock shows on waking.
 * runSchedule builds the day index once and hands runEverySecond a pass that asks for today's
 * times, sounds the horn, then compares itself with the pass before it. When the two lie more than
 * one local second apart, the times strictly between them are logged as missed, with a cause. The
 * wall clock decides which second it is, while durations are measured on the steady clock.
 */
#include "app/schedule.hpp"

#include <array>
#include <cstdio>
#include <optional>

#include "app/today_times.hpp"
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

// The same instant on three clocks: local seconds, wall time since the epoch in nanoseconds, and
// the steady clock. A gap can then be measured on each and the results compared.
PassClocks passClocks(const PassRecord& pass) {
    return PassClocks{
        localSeconds(pass.at.fields),
        std::chrono::seconds(pass.at.epochSeconds) + std::chrono::nanoseconds(pass.at.nanosecond),
        pass.steady};
}

// One pass over the day's times, with the time its horn requests took.
PassRecord servePass(const config& conf, const DayTimes& today, const LocalTime& now,
                     const ConsoleLogger& log, ScheduleClock& clock, const HornAction& horn) {
    // The steady time is taken before the first request, so the horn's own time counts towards the
    // gap to the next pass.
    PassRecord record{now, clock.steady(), {}};
    // 07:30:05 becomes 7 * 3600 + 30 * 60 + 5 = 27005.
    const int second = now.fields.tm_hour * 3600 + now.fields.tm_min * 60 + now.fields.tm_sec;
    const std::size_t requests = today.requestsAt(second);
    if (requests == 0) {
        return record;
    }
    const std::string ctime = timeOfDayText(now.fields);
    for (std::size_t i = 0; i < requests; ++i) {
        // Timed around each call, so hornTime is the sum of the requests and stays zero in a pass
        // without any.
        const std::chrono::nanoseconds start = clock.steady();
        horn(conf, ctime, log);
        record.hornTime += clock.steady() - start;
    }
    return record;
}

}  // namespace

ScheduleClock& systemScheduleClock() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for a loop that never returns.
    static SystemScheduleClock clock;
    return clock;
}

std::string timeOfDayText(const std::tm& fields) {
    // HH:MM:SS needs nine bytes with its terminator; snprintf cuts off anything beyond the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.tm_hour, fields.tm_min,
                  fields.tm_sec);
    return text;
}

namespace {

// The reverse of the sum in servePass: 27005 gives hour 7, minute 450 % 60 = 30 and second 5, so
// "07:30:05".
std::string clockText(int secondOfDay) {
    std::tm fields{};
    fields.tm_hour = secondOfDay / 3600;
    fields.tm_min = secondOfDay / 60 % 60;
    fields.tm_sec = secondOfDay % 60;
    return timeOfDayText(fields);
}

}  // namespace

std::string_view weekdayName(int wday) {
    static constexpr std::array<std::string_view, 7> names = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // An index outside 0 to 6 gives an empty view instead of a read past the array.
    if (wday < 0 || wday >= static_cast<int>(names.size())) {
        return {};
    }
    return names[static_cast<std::size_t>(wday)];
}

// Calls the horn once for every matching pair of day and time: a day listed twice and a time
// listed three times make six calls. Both are compared as exact text, so "07:30" does not match
// "07:30:00".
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
    // An out-of-range value counts as the start of a second, which keeps the wait above zero and
    // at most one second plus the margin.
    if (nanosecond < 0 || nanosecond >= kSecond) {
        nanosecond = 0;
    }
    // At 250,000,000 ns the wait is 750 ms plus kPassMargin.
    return std::chrono::nanoseconds(kSecond - nanosecond) + kPassMargin;
}

void runEverySecond(ScheduleClock& clock, const std::function<void(const LocalTime&)>& pass) {
    // Needed because 0 is itself a valid epoch second: without the flag, a clock that starts there
    // would lose its first pass.
    bool first = true;
    std::int64_t lastSecond = 0;
    for (;;) {
        const LocalTime now = clock.now();
        // Tests for equality, not order: a clock set back to an earlier second gets a pass for
        // that second again.
        if (!first && now.epochSeconds == lastSecond) {
            // Woke early (or the clock stepped back within the second): this
            // second has had its pass.
            clock.sleep(waitForNextSecond(now.nanosecond));
            continue;
        }
        first = false;
        lastSecond = now.epochSeconds;
        // A pass may outlast its second. The seconds it covers get no pass of their own; the next
        // pass simply has a later time, which shows as a gap.
        pass(now);
        // The wait is taken from the wall clock but slept on the steady one, so
        // it never exceeds a second and a bit whatever the wall clock does meanwhile.
        clock.sleep(waitForNextSecond(clock.now().nanosecond));
    }
}

namespace {

// One missed time as its line shows it.
struct MissedLine {
    std::chrono::year_month_day date;
    std::string day;
    std::string time;
    // Borrowed, not owned; stays null for lines taken from the weekly timetable.
    const Holiday* specialDate = nullptr;
};

// The missed times between two local seconds. With holidays or special days
// each date in the gap is asked for its own times; otherwise the weekly
// timetable is counted in closed form.
std::pair<std::vector<MissedLine>, std::uint64_t> missedLines(const HornDays& days,
                                                              const config& conf,
                                                              std::int64_t before,
                                                              std::int64_t after,
                                                              const SilentDate& silent) {
    std::vector<MissedLine> lines;
    if (days.plain()) {
        const MissedTimes missed = missedTimes(conf, before, after, kMissedLinesShown, silent);
        for (const MissedTime& time : missed.listed) {
            lines.push_back({time.date, std::string(time.day), std::string(time.time)});
        }
        return {lines, missed.total};
    }
    // Both ends are left out because those seconds had their own pass: passes at 100 and 104 ask
    // for 101 to 103. The list is capped, while the total is not.
    const HornMoments moments = hornMomentsIn(days, before + 1, after - 1, kMissedLinesShown);
    for (const HornMoment& moment : moments.listed) {
        const std::chrono::weekday weekday{std::chrono::sys_days{moment.date}};
        lines.push_back({moment.date, std::string(weekdayName(weekday.c_encoding())),
                         clockText(moment.second), moment.specialDate});
    }
    return {lines, moments.total};
}

}  // namespace

void reportMissedTimes(const HornDays& days, const config& conf, const ConsoleLogger& log,
                       const PassRecord& previous, const PassRecord& current,
                       const SilentDate& silent) {
    const PassClocks before = passClocks(previous);
    const PassClocks after = passClocks(current);
    // A difference of 1 means neighbouring seconds, and zero or less means the local time went
    // back; neither leaves a second in between.
    if (after.local - before.local <= 1) {
        return;
    }
    const auto [lines, total] = missedLines(days, conf, before.local, after.local, silent);
    if (total == 0) {
        return;
    }
    // Worked out once for the whole gap, with the horn time of the earlier pass, since its
    // requests are what could have delayed this one.
    const std::string cause(missedCauseText(missedCause(before, after, previous.hornTime)));
    for (const MissedLine& line : lines) {
        std::vector<LogArgument> arguments = {{"Day", line.day}, {"Date", isoDateText(line.date)}};
        if (line.specialDate) {
            arguments.push_back({"Special", line.specialDate->text});
        }
        arguments.push_back({"Time", line.time});
        arguments.push_back({"Cause", cause});
        log.error("Missed horn time", arguments);
    }
    // With 10 lines listed out of a total of 50, Count is 40.
    if (total > lines.size()) {
        log.error("More missed horn times",
                  {{"Count", std::to_string(total - lines.size())}, {"Cause", cause}});
    }
}

void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 const HornAction& horn, const SilentDate& silent) {
    // Must be declared before TodayTimes, which is built from it. Both live outside the pass, so
    // the configuration is indexed once and not every second.
    const HornDays days(conf);
    TodayTimes today(days);
    std::optional<PassRecord> previous;
    runEverySecond(clock, [&](const LocalTime& now) {
        // The horn first: reporting what was missed must not make this time late.
        const PassRecord current = servePass(conf, today.at(now, log), now, log, clock, horn);
        // The first pass has nothing to compare with, so times before the start are not reported.
        if (previous) {
            reportMissedTimes(days, conf, log, *previous, current, silent);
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

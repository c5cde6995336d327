/*
 * Checks the pace of the schedule loop and what it does in a pass, on a fake clock that moves only
 * when it sleeps or is advanced. passSeconds drives the bare runEverySecond and returns the second
 * of each pass; the other loop tests drive runSchedule and record the horn calls. A run ends when
 * the clock throws StopLoop or a hook asks for a stop. Later tests add holidays, then a
 * ConfigUpdate that hands over a new configuration at a chosen pass, and compare the log with the
 * times that sounded.
 */
#include "app/loop/schedule_loop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/console_startup.hpp"
#include "schedule/calendar.hpp"
#include "support/capture_output.hpp"
#include "support/fake_schedule_clock.hpp"
#include "support/schedule_run.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

using test::kNs;
using test::StopLoop;
using FakeClock = test::FakeScheduleClock;

std::int64_t at(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return test::utcSeconds(y, m, d, hh, mm, ss);
}

// Runs the loop over `clock` until the clock stops it; returns the seconds of the passes.
std::vector<std::int64_t> passSeconds(FakeClock& clock,
                                      const std::function<void(FakeClock&)>& cost = {}) {
    std::vector<std::int64_t> seconds;
    // runEverySecond gets nothing here that could stop it, so the StopLoop thrown by the clock
    // ends the run; the seconds gathered so far are the result.
    try {
        runEverySecond(clock, [&](const LocalTime& now) {
            seconds.push_back(now.epochSeconds);
            if (cost) {
                cost(clock);
            }
        });
    } catch (const StopLoop&) {
    }
    return seconds;
}

ConsoleLogger quietLogger() {
    LoggerSettings settings = defaultLoggerSettings();
    settings.level = kLevelOff;
    return ConsoleLogger(settings);
}

TEST(ScheduleWait, AimsJustPastTheNextSecond) {
    // At the exact start of a second the wait is for the following one, not zero.
    EXPECT_EQ(waitForNextSecond(0), 1s + kPassMargin);
    EXPECT_EQ(waitForNextSecond(400'000'000), 600ms + kPassMargin);
    EXPECT_EQ(waitForNextSecond(999'999'999), 1ns + kPassMargin);
    // Never more than a second and the margin, whatever comes in.
    EXPECT_EQ(waitForNextSecond(-5), 1s + kPassMargin);
    // Both odd inputs, -5 and 1.5 s, lie outside one second and get the same wait as 0; taking 1.5
    // s from 1 s would give a negative sleep.
    EXPECT_EQ(waitForNextSecond(1'500'000'000), 1s + kPassMargin);
}

// One row of the matching table. `expectedCalls` holds one entry per call, so a pair configured
// twice has to appear twice.
struct MatchCase {
    const char* name;
    std::vector<std::string> days;
    std::vector<std::string> times;
    std::vector<std::string> expectedCalls;  // ctime of each horn call, in order
};

// 2024-01-01 was a Monday; the loop runs from 07:59:58.5 to just after 08:00:02.
class ScheduleMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ScheduleMatching, CallsTheHornForEveryMatchingPair) {
    const MatchCase& c = GetParam();
    config conf;
    conf.Days = c.days;
    conf.Times = c.times;
    conf.Horn["url"] = "http://horn.invalid/";
    // Starts in the middle of 07:59:58 and runs four seconds, so the passes are those of 07:59:58
    // to 08:00:02 and a time outside that window could not sound.
    FakeClock clock(at(2024, 1, 1, 7, 59, 58) * kNs + 500'000'000, 4 * kNs);
    std::vector<std::string> calls;
    const ConsoleLogger log = quietLogger();
    try {
        runSchedule(conf, log, clock,
                    [&](const HornTarget& got, const std::string& ctime, const ConsoleLogger&) {
                        // The target handed to the horn comes from conf.Horn, so the url set above
                        // must arrive unchanged.
                        EXPECT_EQ(got.setting("url"), "http://horn.invalid/");
                        calls.push_back(ctime);
                    });
    } catch (const StopLoop&) {
    }
    EXPECT_EQ(calls, c.expectedCalls);
}

// Days and times match by exact text, and each pair counts by itself: bothTwice has two Mondays
// and two equal times, so the horn is called 2 x 2 = 4 times in one second. The names become part
// of the test names, where googletest allows only letters, digits and underscores, and they must
// be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleMatching,
    ::testing::Values(
        MatchCase{"exact", {"Monday"}, {"08:00:00"}, {"08:00:00"}},
        MatchCase{"firstPassAtOnce", {"Monday"}, {"07:59:58"}, {"07:59:58"}},
        MatchCase{"severalTimes", {"Monday"}, {"08:00:01", "07:59:59"}, {"07:59:59", "08:00:01"}},
        MatchCase{"dayTwice", {"Monday", "Monday"}, {"08:00:00"}, {"08:00:00", "08:00:00"}},
        MatchCase{"timeTwice", {"Monday"}, {"08:00:00", "08:00:00"}, {"08:00:00", "08:00:00"}},
        MatchCase{"bothTwice",
                  {"Monday", "Tuesday", "Monday"},
                  {"08:00:00", "08:00:00"},
                  {"08:00:00", "08:00:00", "08:00:00", "08:00:00"}},
        MatchCase{"otherDay", {"Tuesday", "Sunday"}, {"08:00:00"}, {}},
        MatchCase{"lowerCase", {"monday"}, {"08:00:00"}, {}},
        MatchCase{"capitals", {"MONDAY"}, {"08:00:00"}, {}},
        MatchCase{"abbreviated", {"Mon"}, {"08:00:00"}, {}},
        MatchCase{"blankAfterDay", {"Monday "}, {"08:00:00"}, {}},
        MatchCase{"oneDigitHour", {"Monday"}, {"8:00:00"}, {}},
        MatchCase{"noSeconds", {"Monday"}, {"08:00"}, {}},
        MatchCase{"blankAroundTime", {"Monday"}, {" 08:00:00"}, {}},
        MatchCase{"twelveHourClock", {"Monday"}, {"08:00:00 AM"}, {}},
        MatchCase{"emptyDays", {}, {"08:00:00"}, {}}, MatchCase{"emptyTimes", {"Monday"}, {}, {}}),
    [](const ::testing::TestParamInfo<MatchCase>& param) { return std::string(param.param.name); });

TEST(ScheduleLoop, FirstPassAtOnceThenJustPastEachSecond) {
    FakeClock clock(at(2024, 1, 1, 8, 0, 0) * kNs + 700'000'000, 3 * kNs);
    const std::vector<std::int64_t> seconds = passSeconds(clock);
    ASSERT_GE(seconds.size(), 3u);
    // The first pass comes without a sleep before it, though 0.7 s of its second are already gone.
    EXPECT_EQ(seconds[0], at(2024, 1, 1, 8, 0, 0));
    EXPECT_EQ(clock.sleeps[0], 300ms + kPassMargin);
    // sleeps[i] is the sleep that follows pass i. From pass 1 on, a pass begins the margin after
    // its second, so the wait is 1 s less the margin plus the margin, exactly 1 s.
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i], seconds[i - 1] + 1);
        EXPECT_EQ(clock.sleeps[i], 1s);  // passes cost nothing here: from +2 ms to +2 ms
    }
}

TEST(ScheduleLoop, NoSecondSkippedOverADayOfRealisticPasses) {
    // A fixed seed gives the same costs and delays each time the test runs, so a failure can be
    // repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::int64_t> passCost(0, 30'000'000);  // 0..30 ms
    std::uniform_int_distribution<std::int64_t> lateWake(0, 3'000'000);   // 0..3 ms late
    const std::int64_t start = at(2024, 3, 4, 0, 0, 0);
    FakeClock clock(start * kNs + 123'456'789, 86'400 * kNs);
    // Late wakes must not add up. After the first, a pass starts at most the margin and 3 ms into
    // its second and ends at most 30 ms later, so a wait worked out from the current fraction of
    // the second still lands in the very next one.
    clock.onSleep = [&](std::int64_t requested) { return requested + lateWake(random); };
    const std::vector<std::int64_t> seconds =
        passSeconds(clock, [&](FakeClock& c) { c.advance(passCost(random)); });

    ASSERT_GE(seconds.size(), 86'399u);
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        ASSERT_EQ(seconds[i], start + static_cast<std::int64_t>(i)) << "pass " << i;
    }
    for (nanoseconds d : clock.sleeps) {
        ASSERT_LE(d, 1s + kPassMargin);
    }
}

TEST(ScheduleLoop, LongRequestSkipsTheSecondsItSpans) {
    const std::int64_t start = at(2024, 1, 1, 8, 0, 0);
    FakeClock clock(start * kNs + 2'000'000, 12 * kNs);
    const std::vector<std::int64_t> seconds = passSeconds(clock, [&](FakeClock& c) {
        if (c.now().epochSeconds == start + 2) {
            c.advance(5 * kNs);  // the horn request of 08:00:02 takes five seconds
        }
    });
    ASSERT_GE(seconds.size(), 6u);
    // The request starts at 08:00:02.002 and ends at 08:00:07.002, so the next pass is that of
    // start + 8. The five seconds between are dropped, not made up for one after another.
    EXPECT_EQ(std::vector<std::int64_t>(seconds.begin(), seconds.begin() + 5),
              (std::vector<std::int64_t>{start, start + 1, start + 2, start + 8, start + 9}));
}

TEST(ScheduleLoop, EarlyWakeDoesNotRepeatASecond) {
    const std::int64_t start = at(2024, 1, 1, 8, 0, 0);
    FakeClock clock(start * kNs + 2'000'000, 6 * kNs);
    int sleepsSoFar = 0;
    // Every other sleep ends after a third of what was asked.
    clock.onSleep = [&](std::int64_t requested) {
        // The first sleep asks for 1 s at 08:00:00.002 and ends near .335, still in the second
        // already served. The loop then has to sleep again without a pass; the second sleep runs
        // in full and reaches 08:00:01.
        return (sleepsSoFar++ % 2 == 0) ? requested / 3 : requested;
    };
    const std::vector<std::int64_t> seconds = passSeconds(clock);
    ASSERT_GE(seconds.size(), 4u);
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i], start + static_cast<std::int64_t>(i));
    }
}

TEST(ScheduleLoop, WakingJustBeforeTheSecondSleepsAgainBriefly) {
    const std::int64_t start = at(2024, 1, 1, 8, 0, 0);
    FakeClock clock(start * kNs + 2'000'000, 3 * kNs);
    bool once = true;
    clock.onSleep = [&](std::int64_t requested) {
        // Only the first sleep is cut short. It starts 2 ms into the second and asks for 1 s, so
        // it ends at .997 once 3 ms and the margin are taken off.
        if (once) {
            once = false;
            // 3 ms before 08:00:01.
            return requested - std::chrono::nanoseconds(3ms + kPassMargin).count();
        }
        return requested;
    };
    const std::vector<std::int64_t> seconds = passSeconds(clock);
    ASSERT_GE(clock.sleeps.size(), 2u);
    // Only the missing 3 ms and the margin are slept; a further full second would bring the pass
    // of 08:00:01 almost a second late.
    EXPECT_EQ(clock.sleeps[1], 3ms + kPassMargin);
    ASSERT_GE(seconds.size(), 2u);
    EXPECT_EQ(seconds[0], start);
    EXPECT_EQ(seconds[1], start + 1);
}

// The wall clock jumps by `jump` during one sleep; the loop must keep one pass
// per second of steady time and never sleep longer than a second and the margin.
void expectSteadyPaceAcrossJump(std::int64_t jump) {
    const std::int64_t start = at(2024, 10, 27, 2, 30, 0);
    FakeClock clock(start * kNs + 2'000'000, 20 * kNs);
    int sleepsSoFar = 0;
    clock.onSleep = [&](std::int64_t requested) {
        // Passes 0 to 4 come before the fifth sleep ends, so the jump shows between pass 4 and
        // pass 5.
        if (++sleepsSoFar == 5) {
            clock.wall += jump;
        }
        return requested;
    };
    const std::vector<std::int64_t> seconds = passSeconds(clock);
    // The run lasts 20 s of steady time whatever the wall clock does, so the number of passes
    // stays near 20; a loop that waited for wall time to catch up would make far fewer after a
    // step back.
    EXPECT_GE(seconds.size(), 19u);
    EXPECT_LE(seconds.size(), 21u);
    for (nanoseconds d : clock.sleeps) {
        EXPECT_LE(d, 1s + kPassMargin);
    }
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        // For a step of an hour back this is 1 - 3600 = -3599, for one forward 3601.
        const std::int64_t expectedStep = (i == 5) ? 1 + jump / kNs : 1;
        EXPECT_EQ(seconds[i] - seconds[i - 1], expectedStep) << "pass " << i;
    }
}

TEST(ScheduleLoop, WallClockSetBackAnHourKeepsThePace) {
    expectSteadyPaceAcrossJump(-3600 * kNs);
}

TEST(ScheduleLoop, WallClockSetForwardAnHourKeepsThePace) {
    expectSteadyPaceAcrossJump(3600 * kNs);
}

TEST(ScheduleLoop, ClockSetBackRepeatsAConfiguredSecond) {
    config conf;
    conf.Days = {"Sunday"};
    conf.Times = {"02:30:00"};
    // 2024-10-27 was a Sunday; at 02:59:58 the clock goes back to 02:00:00.
    const std::int64_t start = at(2024, 10, 27, 2, 29, 59);
    // The horn first sounds one second in. The sleep begun at 02:59:58 ends at 01:59:59, 1800 s
    // into the run, and 02:30:00 comes round again after 3601 s, so 3605 s leave room for the
    // second call.
    FakeClock clock(start * kNs + 2'000'000, 3605 * kNs);
    bool moved = false;
    clock.onSleep = [&](std::int64_t requested) {
        if (!moved && clock.wall >= at(2024, 10, 27, 2, 59, 58) * kNs) {
            moved = true;
            clock.wall -= 3600 * kNs;
        }
        return requested;
    };
    int calls = 0;
    const ConsoleLogger log = quietLogger();
    try {
        runSchedule(conf, log, clock,
                    [&](const HornTarget&, const std::string&, const ConsoleLogger&) { ++calls; });
    } catch (const StopLoop&) {
    }
    // A second that the wall clock shows again is served again.
    EXPECT_EQ(calls, 2);
}

// The hooks a service manager installs: a ping at the end of every pass, and a
// stop that may be asked for at any moment, a horn request's included.
class CountingHooks : public ServiceHooks {
  public:
    void passDone() override { ++passes; }
    bool stopRequested() override {
        ++asked;
        // A stopAfter of 0 or less turns the count off; `stop` is then the only way to ask for the
        // end.
        return stop || (stopAfter > 0 && passes >= stopAfter);
    }
    int passes = 0;
    int asked = 0;
    int stopAfter = 0;
    bool stop = false;
};

TEST(ScheduleHooks, EveryPassEndsWithAPingAndAStopEndsTheLoopAfterThePass) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:00", "08:00:01", "08:00:02"};
    struct Case {
        const char* name;
        int stopAfter;
        const char* stopInHorn;  // the horn request during which the stop comes
        int passes;
        std::vector<std::string> calls;
    };
    // Passes start at 07:59:58, so four of them reach 08:00:01. A stop during the request of
    // 08:00:00 comes in the third pass, which still ends with its passDone: 3 passes, not 2.
    for (const Case& c : {Case{"stop after four passes", 4, nullptr, 4, {"08:00:00", "08:00:01"}},
                          Case{"stop during a horn request", 0, "08:00:00", 3, {"08:00:00"}},
                          Case{"stop before the first pass", -1, nullptr, 0, {}}}) {
        FakeClock clock(at(2024, 1, 1, 7, 59, 58) * kNs + 500'000'000, 100 * kNs);
        CountingHooks hooks;
        hooks.stopAfter = c.stopAfter;
        // A negative stopAfter means the stop is set before runSchedule is called, so neither a
        // pass nor a horn may follow.
        hooks.stop = c.stopAfter < 0;
        std::vector<std::string> calls;
        const ConsoleLogger log = quietLogger();
        bool returned = false;
        try {
            runSchedule(
                conf, log, clock,
                [&](const HornTarget&, const std::string& ctime, const ConsoleLogger&) {
                    calls.push_back(ctime);
                    if (c.stopInHorn != nullptr && ctime == c.stopInHorn) {
                        hooks.stop = true;
                    }
                },
                hooks);
            // Reached only when runSchedule returns by itself; the clock's limit of 100 s is a
            // fallback that throws StopLoop and leaves this false.
            returned = true;
        } catch (const StopLoop&) {
        }
        EXPECT_TRUE(returned) << c.name;
        EXPECT_EQ(hooks.passes, c.passes) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        // Asked before every pass and once more at the end (and before each request).
        EXPECT_GE(hooks.asked, c.passes + 1) << c.name;
    }
}

// A time listed three times is three requests in one second: a stop asked for
// during the first lets it end and sends neither of the others, nor loads a file.
TEST(ScheduleHooks, AStopDuringARequestEndsTheLoopWithoutAnotherRequestOrAReload) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:00", "08:00:00", "08:00:00", "08:00:01"};
    FakeClock clock(at(2024, 1, 1, 7, 59, 58) * kNs + 500'000'000, 100 * kNs);
    CountingHooks hooks;
    std::vector<std::string> calls;
    int updates = 0;
    const ConfigUpdate update = [&](nanoseconds) -> std::optional<config> {
        ++updates;
        return conf;
    };
    const ConsoleLogger log = quietLogger();
    try {
        runSchedule(
            conf, log, clock,
            [&](const HornTarget&, const std::string& ctime, const ConsoleLogger&) {
                calls.push_back(ctime);
                hooks.stop = true;
            },
            hooks, update);
    } catch (const StopLoop&) {
        ADD_FAILURE() << "the loop did not stop";
    }
    EXPECT_EQ(calls, std::vector<std::string>{"08:00:00"});
    // The pass in which the stop was asked for still counts: 07:59:58, 07:59:59 and 08:00:00.
    EXPECT_EQ(hooks.passes, 3);
    // The passes at 07:59:58 and 07:59:59 asked; the stopped one did not.
    EXPECT_EQ(updates, 2);
}

// Holidays: the loop on the fake clock (UTC as local time) over whole days, with
// the horn configured every day at the given times.
using HolidayRun = test::ScheduleRun;

HolidayRun runWithHolidays(const std::vector<std::string>& holidays,
                           const std::vector<std::string>& times, std::int64_t start,
                           std::int64_t seconds) {
    config conf;
    // With all seven weekdays listed, only a holiday can keep the horn silent for a whole date.
    conf.Days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    conf.Times = times;
    // Set even when `holidays` is empty, so {} gives a list without entries rather than an absent
    // one.
    conf.Holidays = holidays;
    return test::runScheduleOver(conf, start, seconds);
}

constexpr std::int64_t kDay = 86400;

TEST(ScheduleHolidays, SilentOnAListedDateAndSoundingTheDaysAroundIt) {
    HolidayRun run =
        runWithHolidays({"2026-12-25"}, {"08:00:00"}, at(2026, 12, 24, 0, 0, 0), 3 * kDay);
    EXPECT_EQ(run.sounded,
              (std::vector<std::string>{"2026-12-24 08:00:00", "2026-12-26 08:00:00"}));
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "INFO  Holiday: the horn stays silent today Date: 2026-12-25 "
                             "Holiday: 2026-12-25\n"}));
}

TEST(ScheduleHolidays, SilentOverARangeAcrossTheYearEnd) {
    HolidayRun run = runWithHolidays({"2026-12-31..2027-01-01"}, {"08:00:00", "17:00:00"},
                                     at(2026, 12, 30, 0, 0, 0), 4 * kDay);
    EXPECT_EQ(run.sounded,
              (std::vector<std::string>{"2026-12-30 08:00:00", "2026-12-30 17:00:00",
                                        "2027-01-02 08:00:00", "2027-01-02 17:00:00"}));
    // One line on each day of the range, at its first pass.
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_NE(run.lines[0].find("Date: 2026-12-31 Holiday: 2026-12-31..2027-01-01"),
              std::string::npos);
    EXPECT_NE(run.lines[1].find("Date: 2027-01-01 Holiday: 2026-12-31..2027-01-01"),
              std::string::npos);
}

// The entry carries no year, so a run in 2031 finds it; the log shows the entry as written, next
// to the full date.
TEST(ScheduleHolidays, SilentOnAYearlyDateInAnyYear) {
    HolidayRun run = runWithHolidays({"--05-01"}, {"08:00:00"}, at(2031, 4, 30, 0, 0, 0), 3 * kDay);
    EXPECT_EQ(run.sounded,
              (std::vector<std::string>{"2031-04-30 08:00:00", "2031-05-02 08:00:00"}));
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_NE(run.lines[0].find("Date: 2031-05-01 Holiday: --05-01"), std::string::npos);
}

TEST(ScheduleHolidays, AHolidayBeginsAtMidnightWhileRunning) {
    HolidayRun run = runWithHolidays({"2026-12-25"}, {"23:59:59", "00:00:00", "00:00:01"},
                                     at(2026, 12, 24, 23, 59, 57), 6);
    // The run goes from 23:59:57 to just past midnight. 00:00:00 is already silent, so the holiday
    // has to be judged by the date of the very pass, not by one kept from the pass before.
    EXPECT_EQ(run.sounded, std::vector<std::string>{"2026-12-24 23:59:59"});
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_NE(run.lines[0].find("Date: 2026-12-25"), std::string::npos);
}

TEST(ScheduleHolidays, StartingOnAHolidaySaysSoAtOnceAndOnlyOnce) {
    HolidayRun run =
        runWithHolidays({"2027-02-30", "2026-12-25"}, {"12:00:05"}, at(2026, 12, 25, 12, 0, 0), 10);
    // 2027-02-30 is no date, and must not keep the entry after it from counting. The one line
    // comes at the first of some ten passes.
    EXPECT_TRUE(run.sounded.empty());
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_NE(run.lines[0].find("Holiday: 2026-12-25"), std::string::npos);
}

TEST(ScheduleHolidays, NoHolidayKeyOrNoCoveringEntrySoundsAsUsual) {
    EXPECT_EQ(runWithHolidays({}, {"08:00:00"}, at(2026, 12, 25, 7, 59, 59), 3).sounded,
              std::vector<std::string>{"2026-12-25 08:00:00"});
    // --02-29 in a year without that day silences neither neighbour.
    HolidayRun run = runWithHolidays({"--02-29"}, {"08:00:00"}, at(2027, 2, 28, 0, 0, 0), 2 * kDay);
    EXPECT_EQ(run.sounded,
              (std::vector<std::string>{"2027-02-28 08:00:00", "2027-03-01 08:00:00"}));
    EXPECT_TRUE(run.lines.empty());
}

}  // namespace
}  // namespace kolvo

namespace kolvo {
namespace {

// A configuration loaded again while the loop runs counts from the next second.
TEST(ScheduleReload, ANewConfigurationSoundsFromTheNextSecondAndTheOldOneStops) {
    config first;
    first.Days = {"Monday"};
    first.Times = {"08:00:02", "08:00:05"};
    // 2024-03-04 was a Monday.
    const std::int64_t start = at(2024, 3, 4, 8, 0, 0);
    FakeClock clock(start * kNs + 2'000'000, 8 * kNs);
    std::vector<std::string> sounded;
    int asked = 0;
    const ConfigUpdate update = [&](nanoseconds) -> std::optional<config> {
        // Asked once a pass; the third pass (08:00:02) brings the new file.
        if (++asked != 3) {
            return std::nullopt;
        }
        // The new list holds 08:00:02 as well, but that pass has just sounded it by the old one,
        // and it must not sound twice. 08:00:05 stands only in the old list and falls away.
        config next;
        next.Days = {"Monday"};
        next.Times = {"08:00:02", "08:00:03", "08:00:06"};
        return next;
    };
    const ConsoleLogger log = quietLogger();
    try {
        runSchedule(
            first, log, clock,
            [&](const HornTarget&, const std::string& ctime, const ConsoleLogger&) {
                sounded.push_back(ctime);
            },
            noServiceHooks(), update);
    } catch (const StopLoop&) {
    }
    EXPECT_EQ(sounded, (std::vector<std::string>{"08:00:02", "08:00:03", "08:00:06"}));
    // The loop goes on asking after the swap, about once for each of the 8 s of the run.
    EXPECT_GE(asked, 8);
}

}  // namespace
}  // namespace kolvo

namespace kolvo {
namespace {

struct ReloadRun {
    std::vector<std::string> sounded;
    std::string logged;  // without colour
};

// Runs `first` from `start` for `seconds`; at the pass numbered `reloadAt`
// (from 1) `next` comes in, its file seen first at pass `noticedAt` (0: not
// said); the horn takes `hornNs` of the clock.
ReloadRun runWithReload(const config& first, const config& next, std::int64_t start,
                        std::int64_t seconds, int reloadAt, std::int64_t hornNs = 0,
                        int noticedAt = 0) {
    FakeClock clock(start * kNs + 2'000'000, seconds * kNs);
    ScopedConsoleDecisions plain{ConsoleDecisions{false, false, false}};
    test::CaptureOutput out;
    const ConsoleLogger log(test::wideLoggerSettings(out));
    ReloadRun run;
    std::vector<nanoseconds> ends;  // the steady clock as each pass asked
    const ConfigUpdate update = [&](nanoseconds steady) -> std::optional<ConfigSwap> {
        ends.push_back(steady);
        // `ends` has just grown by this pass, so its size is the number of the pass, counted from
        // 1.
        if (static_cast<int>(ends.size()) != reloadAt) {
            return std::nullopt;
        }
        if (noticedAt == 0) {
            return ConfigSwap(next);
        }
        // noticedAt must not be above reloadAt, as `ends` has no entries for later passes. The
        // swap carries that earlier steady time, and the loop looks back to it for times of the
        // new file that did not sound.
        return ConfigSwap(next, ends[static_cast<std::size_t>(noticedAt - 1)]);
    };
    try {
        runSchedule(
            first, log, clock,
            [&](const HornTarget&, const std::string& ctime, const ConsoleLogger&) {
                run.sounded.push_back(ctime);
                clock.advance(hornNs);
            },
            noServiceHooks(), update);
    } catch (const StopLoop&) {
    }
    run.logged = test::withoutSgr(out.text());
    return run;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ScheduleReload, TimesPassedDuringAHornHeldAcrossAReloadAreReportedMissed) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:01", "08:00:02", "08:00:03"};
    // The horn at 08:00:01 holds the loop 4 s; the file comes in at the end of that pass.
    const ReloadRun run = runWithReload(conf, conf, at(2024, 3, 4, 8, 0, 0), 10, 2, 4 * kNs);
    // The request begins at 08:00:01.002 and ends at 08:00:05.002, and only then is the new file
    // taken. The pass after it, at 08:00:06, has to look back over the gap even so; forgetting it
    // at the swap would lose 08:00:02 and 08:00:03 without a report.
    EXPECT_EQ(run.sounded, std::vector<std::string>{"08:00:01"});
    EXPECT_EQ(count(run.logged, "Missed horn time"), 2u) << run.logged;
    EXPECT_NE(run.logged.find("Time: 08:00:02"), std::string::npos) << run.logged;
    EXPECT_NE(run.logged.find("Time: 08:00:03"), std::string::npos) << run.logged;
    EXPECT_NE(run.logged.find("a horn request was still running"), std::string::npos);
}

TEST(ScheduleReload, TimesOfTheNewFileBetweenItsSaveAndItsTakingAreReportedMissed) {
    config old;
    old.Days = {"Monday"};
    old.Times = {"08:00:03", "08:00:07"};
    config saved = old;
    // Between the passes of 08:00:01 and 08:00:04 the new file asks for 08:00:02 once and 08:00:03
    // twice, three calls, while the old one sounded 08:00:03 once. Times are thus weighed by
    // number, not just by presence: 3 - 1 = 2 reports. 08:00:07 and 08:00:09 lie after the swap
    // and sound as usual.
    saved.Times = {"08:00:02", "08:00:03", "08:00:03", "08:00:07", "08:00:09"};
    // Seen at the pass of 08:00:01, taken at the pass of 08:00:04.
    const ReloadRun run = runWithReload(old, saved, at(2024, 3, 4, 8, 0, 0), 10, 5, 0, 2);
    EXPECT_EQ(run.sounded, (std::vector<std::string>{"08:00:03", "08:00:07", "08:00:09"}));
    // 08:00:02 and the second 08:00:03 never sounded: neither is lost without a word.
    EXPECT_EQ(count(run.logged, "Missed horn time"), 2u) << run.logged;
    EXPECT_NE(run.logged.find("Time: 08:00:02 Cause: config.yaml was saved but not yet loaded"),
              std::string::npos)
        << run.logged;
    EXPECT_NE(run.logged.find("Time: 08:00:03 Cause: config.yaml was saved but not yet loaded"),
              std::string::npos)
        << run.logged;
}

TEST(ScheduleReload, AFileSavedWhileTheOneBeforeWasReadIsMeasuredAgainstWhatRanThen) {
    config first;
    first.Days = {"Monday"};
    first.Times = {"08:00:09"};
    config read = first;  // the file being read when the next was saved
    read.Times = {"08:00:02", "08:00:04", "08:00:09"};
    const config saved = read;
    FakeClock clock(at(2024, 3, 4, 8, 0, 0) * kNs + 2'000'000, 10 * kNs);
    ScopedConsoleDecisions plain{ConsoleDecisions{false, false, false}};
    test::CaptureOutput out;
    const ConsoleLogger log(test::wideLoggerSettings(out));
    std::vector<nanoseconds> ends;  // the steady clock as each pass asked
    // `read` is taken at the pass of 08:00:02; `saved`, seen at the pass of
    // 08:00:01 while `read` was still being read, at the pass of 08:00:05.
    const ConfigUpdate update = [&](nanoseconds steady) -> std::optional<ConfigSwap> {
        ends.push_back(steady);
        if (ends.size() == 3) {
            // No time of notice goes with this swap, so the 08:00:02 that `read` lists is not
            // reported here.
            return ConfigSwap(read);
        }
        if (ends.size() == 6) {
            // ends[1] is the pass of 08:00:01, before `read` was taken, so the span from there to
            // 08:00:05 crosses two configurations. `first` ran at 08:00:02 and had no horn then;
            // `read` lists that time too but came in after its horns were due, so a check against
            // `read` alone would take it for served.
            return ConfigSwap(saved, ends[1]);
        }
        return std::nullopt;
    };
    std::vector<std::string> sounded;
    try {
        runSchedule(
            first, log, clock,
            [&](const HornTarget&, const std::string& ctime, const ConsoleLogger&) {
                sounded.push_back(ctime);
            },
            noServiceHooks(), update);
    } catch (const StopLoop&) {
    }
    const std::string logged = test::withoutSgr(out.text());
    EXPECT_EQ(sounded, (std::vector<std::string>{"08:00:04", "08:00:09"}));
    // 08:00:02 came while the first file still ran, 08:00:04 was sounded by the one read.
    EXPECT_EQ(count(logged, "Missed horn time"), 1u) << logged;
    EXPECT_NE(logged.find("Time: 08:00:02 Cause: config.yaml was saved but not yet loaded"),
              std::string::npos)
        << logged;
}

TEST(ScheduleReload, TheLineOfAHolidayIsWrittenOnceADayWhateverIsReloaded) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:05"};
    conf.Holidays = std::vector<std::string>{"2024-03-04"};
    // The same holiday: its line is not written again; another kind of day is.
    const ReloadRun same = runWithReload(conf, conf, at(2024, 3, 4, 8, 0, 0), 6, 2);
    // The swap comes at the second pass, 08:00:01, with the day's line already written; for the
    // same kind of day the loop has to remember this across the swap.
    EXPECT_EQ(count(same.logged, "Holiday: the horn stays silent today"), 1u) << same.logged;
    config special = conf;
    // A holiday wins over a special day, so it has to go before the special times can count on
    // this date.
    special.Holidays.reset();
    special.Special = std::vector<SpecialEntry>{
        {std::vector<std::string>{"2024-03-04"}, std::vector<std::string>{"08:00:04"}}};
    const ReloadRun changed = runWithReload(conf, special, at(2024, 3, 4, 8, 0, 0), 6, 2);
    EXPECT_EQ(count(changed.logged, "Holiday: the horn stays silent today"), 1u);
    EXPECT_EQ(count(changed.logged, "Special day: the horn follows its own times today"), 1u)
        << changed.logged;
    // The weekly 08:00:05 gives way to the special day's 08:00:04, though both lie after the swap.
    EXPECT_EQ(changed.sounded, std::vector<std::string>{"08:00:04"});
}

}  // namespace
}  // namespace kolvo

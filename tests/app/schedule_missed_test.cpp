/*
 * Runs the schedule loop on a fake clock and checks which horn times it reports as missed, and
 * with which cause. runOn collects the horn calls and log lines until the clock throws StopLoop;
 * missedLines then picks out the reports, which are compared word for word. The tests open gaps
 * between passes by a slow horn request, a zone change, a sleep that overruns or a wall clock
 * moved by hand. Wall time and steady time can move apart, which tells a moved clock from a
 * held-up program.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/loop/missed_times.hpp"
#include "app/loop/schedule_loop.hpp"
#include "support/capture_output.hpp"
#include "support/fake_schedule_clock.hpp"
#include "support/zone_rules.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;
using test::kNs;
using test::utcSeconds;

// What one run of the loop did: the horn calls (ctime) and the log lines.
struct LoopRun {
    std::vector<std::string> horns;
    std::vector<std::string> lines;  // colour removed, one entry each

    std::vector<std::string> missedLines() const {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            if (line.find("Missed horn time") != std::string::npos ||
                line.find("More missed horn times") != std::string::npos) {
                // Drops whatever stands before the level. The line has to contain ERROR: without
                // it find returns npos and substr throws, so a report at another level ends the
                // test instead of passing unseen.
                out.push_back(line.substr(line.find("ERROR")));
            }
        }
        return out;
    }
};

// Runs the schedule on `clock` until it stops; a horn request at a time named in
// `slowHorns` lasts that long.
LoopRun runOn(test::FakeScheduleClock& clock, const config& conf,
              const std::map<std::string, std::int64_t>& slowHorns = {}) {
    test::CaptureOutput output;
    LoggerSettings settings = programLoggerSettings();
    settings.output = &output;
    settings.maxWidth = 400;
    settings.consoleWidth = [] { return 400; };
    const ConsoleLogger log(settings);
    LoopRun run;
    // The loop gets no hooks that could stop it, so the clock's StopLoop is its normal end; `run`
    // is filled by reference and keeps what came before.
    try {
        runSchedule(conf, log, clock,
                    [&](const HornTarget&, const std::string& ctime, const ConsoleLogger&) {
                        run.horns.push_back(ctime);
                        if (const auto slow = slowHorns.find(ctime); slow != slowHorns.end()) {
                            clock.advance(slow->second);
                        }
                    });
    } catch (const test::StopLoop&) {
    }
    for (const std::string& write : output.writes()) {
        run.lines.push_back(test::withoutSgr(write));
    }
    return run;
}

std::string missed(const std::string& day, const std::string& date, const std::string& time,
                   const std::string& cause) {
    return "ERROR Missed horn time Day: " + day + " Date: " + date + " Time: " + time +
           " Cause: " + cause + "\n";
}

const std::string kHorn = "a horn request was still running";
const std::string kDaylight = "the clock moved forward for daylight-saving time";
const std::string kClockForward = "the system clock was set forward or the machine was asleep";
const std::string kHeldUp = "the program was held up";

// 2024-01-01 was a Monday.
TEST(ScheduleMissedTimes, ALongHornRequestReportsTheTimesItSpannedAndNothingSoundsLate) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:02", "08:00:04", "08:00:07", "08:00:08", "08:00:10"};
    test::FakeScheduleClock clock(utcSeconds(2024, 1, 1, 8, 0, 0) * kNs + 2'000'000, 12 * kNs);
    // The request sent at 08:00:02.002 ends at 08:00:07.002, and the next pass is at 08:00:08.002.
    // So 08:00:07 counts as missed although the request ended within that second, and 08:00:08
    // sounds on time.
    const LoopRun run = runOn(clock, conf, {{"08:00:02", 5 * kNs}});
    EXPECT_EQ(run.horns, (std::vector<std::string>{"08:00:02", "08:00:08", "08:00:10"}));
    EXPECT_EQ(run.missedLines(),
              (std::vector<std::string>{missed("Monday", "2024-01-01", "08:00:04", kHorn),
                                        missed("Monday", "2024-01-01", "08:00:07", kHorn)}));
}

TEST(ScheduleMissedTimes, ARequestUnderASecondThatRunsIntoTheNextOneIsNamedAsTheCause) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:02", "08:00:03", "08:00:05"};
    // The pass of 08:00:02 begins 1 ms into its second; its request takes 0.9995 s.
    test::FakeScheduleClock clock(utcSeconds(2024, 1, 1, 8, 0, 2) * kNs + 1'000'000, 6 * kNs);
    // The request ends at 08:00:03.0005, just inside the next second, so the pass after it is that
    // of 08:00:04. The gap is put down to the request though it lasted less than a second.
    const LoopRun run = runOn(clock, conf, {{"08:00:02", 999'500'000}});
    EXPECT_EQ(run.horns, (std::vector<std::string>{"08:00:02", "08:00:05"}));
    EXPECT_EQ(run.missedLines(),
              (std::vector<std::string>{missed("Monday", "2024-01-01", "08:00:03", kHorn)}));
}

TEST(ScheduleMissedTimes, TheSkippedHourOfDaylightSavingIsReportedAndTheRepeatedOneServedTwice) {
    // The expected times need the first entry to be a zone that goes from 02:00 to 03:00 on
    // 2024-03-31 and back on 2024-10-27.
    const test::ZoneRules& berlin = test::realZoneRules().front();
    config conf;
    conf.Days = {"Sunday"};
    conf.Times = {"01:59:59", "02:00:00", "02:30:00", "03:00:00", "03:00:01"};
    // 2024-03-31 01:59:58 CET; two passes later it is 03:00:00 CEST.
    const std::int64_t spring = utcSeconds(2024, 3, 31, 0, 59, 58);
    test::FakeScheduleClock forward(spring * kNs + 2'000'000, 4 * kNs,
                                    [&](std::int64_t t) { return berlin.fieldsAt(t); });
    const LoopRun run = runOn(forward, conf);
    // The pass after 01:59:59 reads 03:00:00, which sounds on time; only the times that never
    // stood on the clock, 02:00:00 and 02:30:00, are reported.
    EXPECT_EQ(run.horns, (std::vector<std::string>{"01:59:59", "03:00:00", "03:00:01"}));
    EXPECT_EQ(run.missedLines(),
              (std::vector<std::string>{missed("Sunday", "2024-03-31", "02:00:00", kDaylight),
                                        missed("Sunday", "2024-03-31", "02:30:00", kDaylight)}));

    // 2024-10-27 02:59:59 CEST is followed by 02:00:00 CET.
    conf.Times = {"02:00:00", "02:30:00", "02:59:59", "03:00:00"};
    const std::int64_t autumn = utcSeconds(2024, 10, 27, 0, 0, 0);
    // Counted from 02:00:00 summer time, the repeated hour begins after 3600 s and 03:00:00 comes
    // after 7200 s, so 7201 s just covers the last time.
    test::FakeScheduleClock back(autumn * kNs + 2'000'000, 7201 * kNs,
                                 [&](std::int64_t t) { return berlin.fieldsAt(t); });
    back.recordSleeps = false;
    const LoopRun twice = runOn(back, conf);
    EXPECT_EQ(twice.horns, (std::vector<std::string>{"02:00:00", "02:30:00", "02:59:59", "02:00:00",
                                                     "02:30:00", "02:59:59", "03:00:00"}));
    EXPECT_TRUE(twice.missedLines().empty());
}

TEST(ScheduleMissedTimes, AClockSetForwardOrAMachineAsleepIsToldApartFromAHoldUp) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:30", "09:00:00", "09:00:02"};
    for (const bool steadyMoves : {false, true}) {
        test::FakeScheduleClock clock(utcSeconds(2024, 1, 1, 8, 0, 0) * kNs + 2'000'000, 8 * kNs);
        int sleeps = 0;
        clock.onSleep = [&](std::int64_t requested) {
            // The second sleep begins at 08:00:01 and should end at 08:00:02; with the extra hour
            // it ends at 09:00:02. In one round only `wall` gets the hour, in the other the sleep
            // itself lasts longer, so the steady clock moves too. Both skip the same two times,
            // and only the cause differs.
            if (++sleeps == 2) {
                if (steadyMoves) {
                    return requested + 3600 * kNs;  // stopped (SIGSTOP, a debugger)
                }
                clock.wall += 3600 * kNs;  // set forward, or suspended
            }
            return requested;
        };
        if (steadyMoves) {
            // The hold-up uses up an hour of the run's steady length, so the limit grows by as
            // much; otherwise the clock would stop the loop before the pass at 09:00:02.
            clock.limit += 3600 * kNs;
        }
        const LoopRun run = runOn(clock, conf);
        const std::string cause = steadyMoves ? kHeldUp : kClockForward;
        EXPECT_EQ(run.horns, (std::vector<std::string>{"09:00:02"}));
        EXPECT_EQ(run.missedLines(),
                  (std::vector<std::string>{missed("Monday", "2024-01-01", "08:00:30", cause),
                                            missed("Monday", "2024-01-01", "09:00:00", cause)}));
    }
}

TEST(ScheduleMissedTimes, AClockSetBackServesAgainAndReportsNothing) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:01", "08:00:03"};
    test::FakeScheduleClock clock(utcSeconds(2024, 1, 1, 8, 0, 0) * kNs + 2'000'000, 8 * kNs);
    int sleeps = 0;
    clock.onSleep = [&](std::int64_t requested) {
        // The fourth sleep begins at 08:00:03 and ends at 08:00:01 instead of 08:00:04, so both
        // times come round again. Going back leaves no gap, hence no report.
        if (++sleeps == 4) {
            clock.wall -= 3 * kNs;
        }
        return requested;
    };
    const LoopRun run = runOn(clock, conf);
    EXPECT_EQ(run.horns,
              (std::vector<std::string>{"08:00:01", "08:00:03", "08:00:01", "08:00:03"}));
    EXPECT_TRUE(run.missedLines().empty());
}

TEST(ScheduleMissedTimes, AWeekAsleepListsTenAndCountsTheRest) {
    config conf;
    conf.Days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    conf.Times = {"08:00:00", "12:00:00", "16:00:00"};
    test::FakeScheduleClock clock(utcSeconds(2024, 1, 1, 7, 0, 0) * kNs + 2'000'000,
                                  2 * kNs + 500'000'000);  // three passes
    clock.onSleep = [&](std::int64_t requested) {
        clock.wall += 7 * 86'400 * kNs;  // every sleep lasts a week on the system clock
        return requested;
    };
    const LoopRun run = runOn(clock, conf);
    const std::vector<std::string> lines = run.missedLines();
    // Each week holds 5 days with 3 times, 15 in all: ten are listed and one more line counts the
    // other 5, which makes 11 lines a gap. Nine fall on Monday to Wednesday, so the tenth,
    // lines[9], is Thursday 08:00:00.
    ASSERT_EQ(lines.size(), 2u * 11u);  // two gaps of a week each
    EXPECT_EQ(lines[0], missed("Monday", "2024-01-01", "08:00:00", kClockForward));
    EXPECT_EQ(lines[9], missed("Thursday", "2024-01-04", "08:00:00", kClockForward));
    EXPECT_EQ(lines[10], "ERROR More missed horn times Count: 5 Cause: " + kClockForward + "\n");
    EXPECT_TRUE(run.horns.empty());
}

TEST(ScheduleMissedTimes, AHolidayIsNotReportedMissed) {
    config conf;
    conf.Days = {"Monday", "Tuesday"};
    conf.Times = {"08:00:00"};
    conf.Holidays = std::vector<std::string>{"2024-01-01"};  // the Monday
    test::FakeScheduleClock clock(utcSeconds(2024, 1, 1, 7, 0, 0) * kNs + 2'000'000, 2 * kNs);
    clock.onSleep = [&](std::int64_t requested) {
        // The first sleep goes from Monday 07:00 to Wednesday 07:00:01 and so skips 08:00:00 on
        // both configured days; only the Tuesday is reported.
        clock.wall += 2 * 86'400 * kNs;
        return requested;
    };
    const LoopRun run = runOn(clock, conf);
    EXPECT_EQ(
        run.missedLines(),
        (std::vector<std::string>{missed("Tuesday", "2024-01-02", "08:00:00", kClockForward)}));
}

}  // namespace
}  // namespace kolvo

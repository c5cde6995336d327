#include "app/loop/horn_requests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/loop/schedule_loop.hpp"
#include "schedule/timetable.hpp"
#include "support/capture_output.hpp"
#include "support/fake_schedule_clock.hpp"
#include "support/utc_calendar.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;

HornTarget horn(std::string name, std::size_t position, std::string url, std::size_t listSize = 3) {
    return HornTarget{std::move(name), position, {{"url", std::move(url)}}, listSize};
}

ConsoleLogger quietLogger() {
    LoggerSettings settings = defaultLoggerSettings();
    settings.level = kLevelOff;
    return ConsoleLogger(settings);
}

// Horn actions for the tests: each call is recorded; a horn named in `hanging`
// waits until released (or the test ends); every call can be made to wait
// until `together` calls have begun, which only requests running side by side
// can reach.
class Horns {
  public:
    HornAction action() {
        return [this](const HornTarget& h, const std::string& timeOfDay, const ConsoleLogger&) {
            std::unique_lock hold(lock_);
            calls_.push_back(h.label() + " " + timeOfDay);
            ++running_[h.label()];
            maxRunningOfOne_ = std::max(maxRunningOfOne_, running_[h.label()]);
            ++begun_;
            changed_.notify_all();
            // Bounded, so that a fault fails the test rather than hanging it.
            changed_.wait_for(hold, 10s, [this] { return begun_ >= together_; });
            changed_.wait_for(hold, 10s, [&] { return !hanging_.contains(h.label()); });
            --running_[h.label()];
        };
    }
    void hang(const std::string& label) {
        const std::lock_guard hold(lock_);
        hanging_.insert({label, true});
    }
    void release(const std::string& label) {
        const std::lock_guard hold(lock_);
        hanging_.erase(label);
        changed_.notify_all();
    }
    void waitTogether(int calls) {
        const std::lock_guard hold(lock_);
        together_ = calls;
    }
    // Waits until `calls` calls have begun.
    bool waitBegun(int calls) {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, 10s, [&] { return begun_ >= calls; });
    }
    // Waits until a call of the horn `label` is under way.
    bool waitRunning(const std::string& label) {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, 10s, [&] { return running_[label] > 0; });
    }
    std::vector<std::string> calls() {
        const std::lock_guard hold(lock_);
        return calls_;
    }
    int maxRunningOfOne() {
        const std::lock_guard hold(lock_);
        return maxRunningOfOne_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::map<std::string, int> running_;
    std::map<std::string, bool> hanging_;
    int maxRunningOfOne_ = 0;
    int begun_ = 0;
    int together_ = 0;
};

std::vector<std::string> labels(const std::vector<HornTarget>& horns) {
    std::vector<std::string> out;
    for (const HornTarget& h : horns) {
        out.push_back(h.label());
    }
    return out;
}

const std::vector<HornTarget> kThree = {horn("hall", 1, "http://hall.invalid/"),
                                        horn("yard", 2, "http://yard.invalid/"),
                                        horn("shop", 3, "http://shop.invalid/")};

TEST(HornKeys, AHornStaysItselfWhenMovedAndIsAnotherWhenItsNameOrAddressChanges) {
    const std::vector<std::string> before = hornKeys(kThree);
    const std::vector<std::string> moved = hornKeys({kThree[2], kThree[0], kThree[1]});
    EXPECT_EQ(moved[0], before[2]);
    EXPECT_EQ(moved[1], before[0]);
    EXPECT_EQ(moved[2], before[1]);
    EXPECT_NE(hornKeys({horn("yard", 2, "http://yard.invalid/other")})[0], before[1]);
    EXPECT_NE(hornKeys({horn("court", 2, "http://yard.invalid/")})[0], before[1]);
    // Two entries alike are two horns, the first of them the first again.
    const std::vector<std::string> twins =
        hornKeys({horn("", 1, "http://a.invalid/"), horn("", 2, "http://a.invalid/")});
    EXPECT_NE(twins[0], twins[1]);
    EXPECT_EQ(hornKeys({horn("", 5, "http://a.invalid/")})[0], twins[0]);
    // The one `horn:` and the only unnamed entry of a list are the same horn.
    EXPECT_EQ(hornKeys({horn("", 0, "http://a.invalid/", 1)})[0], twins[0]);
}

TEST(HornRequests, EveryHornsRequestStartsTogetherAndStartReturnsAtOnce) {
    Horns horns;
    horns.hang("yard");
    horns.waitTogether(3);  // no call ends before all three have begun
    const ConsoleLogger log = quietLogger();
    HornRequests requests(horns.action(), log, [] { return false; });
    EXPECT_TRUE(requests.start(kThree, "08:00:00", 1).empty());  // returns while all run
    ASSERT_TRUE(horns.waitBegun(3));
    requests.waitUntilRunning(1);  // hall and shop end; yard hangs
    horns.release("yard");
    requests.finish();
    std::vector<std::string> calls = horns.calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"hall 08:00:00", "shop 08:00:00", "yard 08:00:00"}));
}

TEST(HornRequests, AHangingHornMissesItsNextTimeAloneAndTheOthersSound) {
    Horns horns;
    horns.hang("yard");
    const ConsoleLogger log = quietLogger();
    HornRequests requests(horns.action(), log, [] { return false; });
    EXPECT_TRUE(requests.start(kThree, "08:00:00", 1).empty());
    ASSERT_TRUE(horns.waitBegun(3));
    requests.waitUntilRunning(1);
    EXPECT_EQ(labels(requests.start(kThree, "08:00:02", 1)), (std::vector<std::string>{"yard"}));
    requests.waitUntilRunning(1);
    horns.release("yard");
    requests.finish();
    // Free again once its request ended.
    EXPECT_TRUE(requests.start(kThree, "08:00:04", 1).empty());
    requests.finish();
    std::vector<std::string> calls = horns.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "hall 08:00:02"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "shop 08:00:02"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "yard 08:00:02"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "yard 08:00:04"), 1);
}

TEST(HornRequests, ATimeListedTwiceGivesEachHornTwoRequestsInARow) {
    Horns horns;
    const ConsoleLogger log = quietLogger();
    HornRequests requests(horns.action(), log, [] { return false; });
    requests.start(kThree, "08:00:00", 2);
    requests.finish();
    EXPECT_EQ(horns.calls().size(), 6u);
    EXPECT_EQ(horns.maxRunningOfOne(), 1);  // one horn's requests never overlap
}

TEST(HornRequests, AStopDuringAHangStartsNothingMoreAndWaitsForTheHangingRequest) {
    Horns horns;
    horns.hang("yard");
    std::atomic<bool> stop{false};
    const ConsoleLogger log = quietLogger();
    HornRequests requests(horns.action(), log, [&] { return stop.load(); });
    requests.start(kThree, "08:00:00", 2);  // a time listed twice
    // Yard's first request hangs; three calls begun could all be the others'.
    ASSERT_TRUE(horns.waitRunning("yard"));
    requests.waitUntilRunning(1);  // hall and shop had both of theirs
    stop = true;
    EXPECT_TRUE(requests.stopRequested());
    EXPECT_TRUE(requests.start(kThree, "08:00:02", 1).empty());
    std::atomic<bool> finished{false};
    std::thread stopping([&] {
        requests.finish();
        finished = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(finished);  // the hanging request is waited for
    horns.release("yard");
    stopping.join();
    EXPECT_TRUE(finished);
    const std::vector<std::string> calls = horns.calls();
    EXPECT_EQ(calls.size(), 5u);  // yard's second request never started, nothing at 08:00:02
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "yard 08:00:00"), 1);
}

TEST(HornRequests, AfterAReloadAHornStillThereStaysBusyAndANewOneSounds) {
    Horns horns;
    horns.hang("yard");
    const ConsoleLogger log = quietLogger();
    HornRequests requests(horns.action(), log, [] { return false; });
    requests.start({kThree[1]}, "08:00:00", 1);
    ASSERT_TRUE(horns.waitBegun(1));
    // The new list: yard moved behind a new horn, and yard renamed as well.
    const std::vector<HornTarget> next = {horn("gate", 1, "http://gate.invalid/"),
                                          horn("yard", 2, "http://yard.invalid/"),
                                          horn("court", 3, "http://yard.invalid/")};
    EXPECT_EQ(labels(requests.start(next, "08:00:01", 1)), (std::vector<std::string>{"yard"}));
    requests.waitUntilRunning(1);
    horns.release("yard");
    requests.finish();
    std::vector<std::string> calls = horns.calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"court 08:00:01", "gate 08:00:01", "yard 08:00:00"}));
}

TEST(HornRequests, OnTheCallersThreadEachRunsBeforeStartReturns) {
    Horns horns;
    const ConsoleLogger log = quietLogger();
    HornRequests requests(
        horns.action(), log, [] { return false; }, RequestThreads::kCaller);
    EXPECT_TRUE(requests.start(kThree, "08:00:00", 2).empty());
    EXPECT_EQ(horns.calls(),
              (std::vector<std::string>{"hall 08:00:00", "hall 08:00:00", "yard 08:00:00",
                                        "yard 08:00:00", "shop 08:00:00", "shop 08:00:00"}));
}

TEST(HornRequests, WarmUpOpensEveryHornsConnectionBusyOrNotAndNoneOnceAStopIsAsked) {
    Horns horns;
    horns.hang("hall");
    const ConsoleLogger log = quietLogger();
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::string> warmed;
    HornRequests requests(
        horns.action(), log, [&] { return stop.load(); }, RequestThreads::kOwn,
        [&](const HornTarget& h) {
            const std::lock_guard hold(lock);
            warmed.push_back(h.label());
        });
    requests.start({kThree[0]}, "08:00:00", 1);
    ASSERT_TRUE(horns.waitRunning("hall"));
    requests.warmUp(kThree);
    stop = true;
    requests.warmUp(kThree);
    horns.release("hall");
    requests.finish();
    EXPECT_EQ(warmed, (std::vector<std::string>{"hall", "yard", "shop"}));
}

TEST(ScheduleHornRequests, EveryHornsConnectionOpensTwoSecondsBeforeEachOfItsTimes) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:03", "08:00:04", "08:00:04"};
    conf.Horns = std::vector<std::map<std::string, std::string>>{
        {{"name", "hall"}, {"url", "http://hall.invalid/"}},
        {{"name", "yard"}, {"url", "http://yard.invalid/"}}};
    test::FakeScheduleClock clock(test::utcSeconds(2024, 1, 1, 7, 59, 59) * test::kNs + 2'000'000,
                                  7 * test::kNs);
    Horns horns;
    const ConsoleLogger log = quietLogger();
    std::vector<std::string> warmed;
    HornRequests requests(
        horns.action(), log, [] { return false; }, RequestThreads::kCaller,
        [&](const HornTarget& h) {
            warmed.push_back(h.label() + " " + timeOfDayText(clock.now().fields));
        });
    EXPECT_THROW(runSchedule(conf, log, clock, requests), test::StopLoop);
    // Once for each second with times, however many requests it has.
    EXPECT_EQ(warmed, (std::vector<std::string>{"hall 08:00:01", "yard 08:00:01", "hall 08:00:02",
                                                "yard 08:00:02"}));
    EXPECT_EQ(horns.calls().size(), 6u);
}

// The loop with requests on their own threads, on the fake clock: each pass
// waits until only the hanging horn's request runs, so the run is the same every time.
TEST(ScheduleHornRequests, AHangingHornHoldsUpNeitherTheOthersNorTheNextSecondsAndTheStopWaits) {
    config conf;
    conf.Days = {"Monday"};
    conf.Times = {"08:00:00", "08:00:02", "08:00:02"};
    conf.Horns = std::vector<std::map<std::string, std::string>>{
        {{"name", "hall"}, {"url", "http://hall.invalid/"}},
        {{"url", "http://yard.invalid/"}},
        {{"name", "shop"}, {"url", "http://shop.invalid/"}}};
    // 2024-01-01 was a Monday.
    test::FakeScheduleClock clock(test::utcSeconds(2024, 1, 1, 7, 59, 59) * test::kNs + 2'000'000,
                                  3600 * test::kNs);
    Horns horns;
    horns.hang("horn 2");
    test::CaptureOutput output;
    LoggerSettings settings = programLoggerSettings();
    settings.output = &output;
    settings.maxWidth = 400;
    settings.consoleWidth = [] { return 400; };
    const ConsoleLogger log(settings);

    // A stop asked for at 08:00:05, seen by the requests' threads as well.
    struct StopLater : ServiceHooks {
        bool stopRequested() override { return asked; }
        std::atomic<bool> asked{false};
    } hooks;
    HornRequests requests(horns.action(), log, [&] { return hooks.stopRequested(); });
    clock.onSleep = [&](std::int64_t slept) {
        requests.waitUntilRunning(1);
        if (clock.steadyNs > 5 * test::kNs) {
            // Its request thread may not have reached the call yet; one the stop
            // finds before its call rightly makes none.
            horns.waitRunning("horn 2");
            hooks.asked = true;
        }
        return slept;
    };
    std::atomic<bool> returned{false};
    std::thread loop([&] {
        runSchedule(conf, log, clock, requests, hooks);
        returned = true;
    });
    // The loop passes its stop and then waits for the hanging request.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned);
    horns.release("horn 2");
    loop.join();

    std::vector<std::string> calls = horns.calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"hall 08:00:00", "hall 08:00:02", "hall 08:00:02",
                                               "horn 2 08:00:00", "shop 08:00:00", "shop 08:00:02",
                                               "shop 08:00:02"}));
    std::vector<std::string> missed;
    for (const std::string& write : output.writes()) {
        const std::string line = test::withoutSgr(write);
        if (line.find("issed") != std::string::npos) {
            missed.push_back(line.substr(line.find("ERROR")));
        }
    }
    const std::string line =
        "ERROR Missed horn time Day: Monday Date: 2024-01-01 Time: 08:00:02 Cause: a horn "
        "request was still running Horn: horn 2\n";
    EXPECT_EQ(missed, (std::vector<std::string>{line, line}));
}

}  // namespace
}  // namespace kolvo

#include "app/loop/schedule_loop.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "app/loop/missed_times.hpp"
#include "app/loop/today_times.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/horn_list.hpp"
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

// One pass over the day's times, with the moment it had handed out its
// requests: every horn's, once for every request the date has in this
// second, unless a stop was asked for. A horn still busy with an earlier
// request gets none, and its time is reported missed. The day's times are
// sorted, so the second is looked up once a pass, whatever they hold. Then,
// when the date has a horn time kWarmLead ahead, the horns' connections are
// opened for it (the first seconds of the next date are not looked ahead to).
PassRecord servePass(const std::vector<HornTarget>& horns, const DayTimes& today,
                     const LocalTime& now, const ConsoleLogger& log, ScheduleClock& clock,
                     HornRequests& requests) {
    PassRecord record{now, clock.steady(), {}};
    const int second = now.fields.tm_hour * 3600 + now.fields.tm_min * 60 + now.fields.tm_sec;
    const std::size_t count = today.requestsAt(second);
    if (count > 0 && !requests.stopRequested()) {
        const std::vector<HornTarget> busy =
            requests.start(horns, timeOfDayText(now.fields), count);
        record.requestsEnd = clock.steady() - record.steady;
        for (const HornTarget& horn : busy) {
            reportHornBusy(today, now, count, horn.label(), log);
        }
    }
    if (today.requestsAt(second + static_cast<int>(kWarmLead.count())) > 0) {
        requests.warmUp(horns);
    }
    return record;
}

}  // namespace

ScheduleClock& systemScheduleClock() {
    static SystemScheduleClock clock;
    return clock;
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

// A configuration as the loop runs it: the record, its days (holidays, special
// days and the timetable, resolved once for each date) and the missed-time
// count. Made anew for each configuration loaded; the record itself lives as
// long as this.
class RunningConfig {
  public:
    // `days`: those of `conf` when indexed already.
    explicit RunningConfig(const config& conf, std::shared_ptr<const HornDays> days = nullptr)
        : conf_(conf),
          horns_(hornsOf(conf_)),
          days_(days ? std::move(days) : std::make_shared<const HornDays>(conf_)),
          today_(*days_),
          // Read once: without holidays or special days each report then costs
          // a few searches, whatever the lists hold.
          missedCounter_(conf_) {}
    RunningConfig(const RunningConfig&) = delete;  // today_ points into *days_

    const std::vector<HornTarget>& horns() const { return horns_; }
    const HornDays& days() const { return *days_; }
    std::shared_ptr<const HornDays> sharedDays() const { return days_; }
    TodayTimes& today() { return today_; }
    const MissedTimeCounter& missedCounter() const { return missedCounter_; }

  private:
    const config& conf_;
    std::vector<HornTarget> horns_;
    std::shared_ptr<const HornDays> days_;
    TodayTimes today_;
    MissedTimeCounter missedCounter_;
};

// Passes between the one that noticed a file and the one that takes it,
// counted on the steady clock; at most a day, whatever the clock did.
std::int64_t passesSince(std::chrono::nanoseconds elapsed) {
    constexpr std::int64_t kLongest = 86'400;
    const std::int64_t passes = std::chrono::round<std::chrono::seconds>(elapsed).count();
    return std::clamp<std::int64_t>(passes, 0, kLongest);
}

// The days of a configuration that ran until a later one was taken, kept for
// the report of the one after that: a file saved while the one it replaced was
// read was noticed before that one ran.
struct Replaced {
    std::shared_ptr<const HornDays> days;
    std::int64_t lastSecond = 0;  // the local second of the last pass it served
};

// The horn times of the file taken in the pass of `now` that fell from the
// pass that noticed it on and were sounded by none of the files that ran
// meanwhile (`replaced` until its last second, then `running`).
void reportTakenLate(const std::optional<Replaced>& replaced, const HornDays& running,
                     const HornDays& after, const ConsoleLogger& log, const LocalTime& now,
                     std::chrono::nanoseconds sinceNoticed) {
    const std::int64_t last = localSeconds(now.fields);
    const std::int64_t first = last - passesSince(sinceNoticed);
    std::vector<RanBetween> ran;
    std::int64_t runningFrom = first;
    if (replaced && replaced->lastSecond >= first) {
        ran.push_back({replaced->days.get(), first, replaced->lastSecond});
        runningFrom = replaced->lastSecond + 1;
    }
    ran.push_back({&running, runningFrom, last});
    reportTimesBeforeTaken(ran, after, log, first, last);
}

}  // namespace

void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 const HornAction& horn, ServiceHooks& hooks, const ConfigUpdate& update) {
    HornRequests requests(
        horn, log, [&hooks] { return hooks.stopRequested(); }, RequestThreads::kCaller);
    runSchedule(conf, log, clock, requests, hooks, update);
}

void runSchedule(const config& conf, const ConsoleLogger& log, ScheduleClock& clock,
                 HornRequests& requests, ServiceHooks& hooks, const ConfigUpdate& update) {
    auto running = std::make_unique<RunningConfig>(conf);
    std::unique_ptr<const config> reloaded;  // the record loaded last, once there is one
    std::optional<Replaced> replaced;        // what ran before `running`
    std::optional<PassRecord> previous;
    const std::function<bool()> stop = [&requests] { return requests.stopRequested(); };
    runEverySecond(
        clock,
        [&](const LocalTime& now) {
            // The horn first: reporting what was missed must not make this time late.
            const PassRecord current = servePass(running->horns(), running->today().at(now, log),
                                                 now, log, clock, requests);
            if (previous) {
                reportMissedTimes(running->days(), running->missedCounter(), log, *previous,
                                  current);
            }
            previous = current;
            hooks.passDone();
            // Last: a new configuration counts from the next second on. The
            // record of this pass stays, so a gap after it is reported by the
            // new one; the day's line is not written again for the same day.
            if (update && !stop()) {
                const std::chrono::nanoseconds steady = clock.steady();
                if (std::optional<ConfigSwap> next = update(steady)) {
                    auto fresh = std::make_unique<const config>(std::move(next->conf));
                    auto taking = std::make_unique<RunningConfig>(*fresh, std::move(next->days));
                    taking->today().continueFrom(running->today());
                    if (next->noticed) {
                        reportTakenLate(replaced, running->days(), taking->days(), log, now,
                                        steady - *next->noticed);
                    }
                    replaced = Replaced{running->sharedDays(), localSeconds(now.fields)};
                    running = std::move(taking);
                    reloaded = std::move(fresh);
                }
            }
        },
        stop);
    // Each under way ends within its own deadline; none other starts.
    requests.finish();
}

void runSchedule(const config& conf, const ConsoleLogger& log, ServiceHooks& hooks,
                 const ConfigUpdate& update) {
    HornRequests requests([](const HornTarget& horn, const std::string& timeOfDay,
                             const ConsoleLogger& l) { soundHorn(horn, timeOfDay, l); },
                          log, [&hooks] { return hooks.stopRequested(); }, RequestThreads::kOwn,
                          [](const HornTarget& horn) { warmHorn(horn, kWarmLead); });
    runSchedule(conf, log, systemScheduleClock(), requests, hooks, update);
}

}  // namespace kolvo

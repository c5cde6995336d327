/*
 * Checks the text that names the next horn, and when that text is told to a service manager. A
 * table of configurations goes through NextHorn::after at one fixed moment, and the text is
 * compared whole. HornStatusHooks is then driven by hand: ready first, then passDone once a pass,
 * with a fake clock moved between the calls. RecordingHooks stands behind it and keeps the
 * forwarded calls as strings, so the tests see the texts and their order among the passes.
 */
#include "app/loop/next_horn.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_schedule_clock.hpp"

namespace kolvo {
namespace {

using test::kNs;

// Local seconds of a date and time: the UTC calendar stands in for local time.
std::int64_t at(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return test::utcSeconds(y, m, d, hh, mm, ss);
}

config schedule(std::vector<std::string> days, std::vector<std::string> times,
                std::optional<std::vector<std::string>> holidays = std::nullopt) {
    config conf;
    conf.Days = std::move(days);
    conf.Times = std::move(times);
    conf.Holidays = std::move(holidays);
    return conf;
}

// `conf` with one special entry.
config special(config conf, std::string dates, std::vector<std::string> times) {
    // An empty `times` list is kept as an entry and makes the date a silent day, instead of
    // leaving it to the weekly times.
    conf.Special =
        std::vector<SpecialEntry>{{std::vector<std::string>{std::move(dates)}, std::move(times)}};
    return conf;
}

// Two reasons for silence are told apart. This one is for a configuration without a valid pair of
// weekday and time, such as the day "Mon" or the time "8:00"; the one below needs a valid pair
// whose dates are all holidays.
const std::string kNoMatch =
    "No horn can sound: days and times name no weekday and time of day that can match";
const std::string kAllHolidays =
    "No horn in the coming year: holidays cover every day it would sound";

struct NextCase {
    const char* name;
    config conf;
    std::int64_t now;
    std::string text;
};

// 2026-12-16 is a Wednesday.
TEST(NextHorn, NamesTheFirstConfiguredMomentAfterNowOrWhyNoneComes) {
    // At exactly noon a horn at 12:00:00 counts as past, so that case names the Wednesday a week
    // later, 2026-12-23, while 17:30:00 is still found today.
    const std::int64_t wednesdayNoon = at(2026, 12, 16, 12, 0, 0);
    const std::vector<NextCase> cases = {
        {"later today", schedule({"Wednesday"}, {"08:00:00", "17:30:00"}), wednesdayNoon,
         "Next horn: Wednesday 2026-12-16 17:30:00"},
        {"tomorrow morning", schedule({"Thursday", "Wednesday"}, {"08:00:00"}), wednesdayNoon,
         "Next horn: Thursday 2026-12-17 08:00:00"},
        {"the time now is past", schedule({"Wednesday"}, {"12:00:00"}), wednesdayNoon,
         "Next horn: Wednesday 2026-12-23 12:00:00"},
        {"times in any order, bad ones skipped",
         schedule({"Monday", "monday", "Wed"}, {"9:00:00", "23:00:00", "07:00:00", "24:00:00"}),
         wednesdayNoon, "Next horn: Monday 2026-12-21 07:00:00"},
        {"past a holiday and a range",
         schedule({"Thursday", "Friday", "Monday"}, {"08:00:00"},
                  std::vector<std::string>{"2026-12-17", "2026-12-18..2026-12-21", "bad"}),
         wednesdayNoon, "Next horn: Thursday 2026-12-24 08:00:00"},
        {"over the year's end",
         schedule({"Friday"}, {"08:00:00"}, std::vector<std::string>{"--12-18", "--12-25"}),
         wednesdayNoon, "Next horn: Friday 2027-01-01 08:00:00"},
        {"no valid day", schedule({"Mon", "MONDAY"}, {"08:00:00"}), wednesdayNoon, kNoMatch},
        {"no valid time", schedule({"Monday"}, {"8:00", "08:00:60", " 08:00:00"}), wednesdayNoon,
         kNoMatch},
        {"empty", config{}, wednesdayNoon, kNoMatch},
        {"holidays cover every weekday named",
         schedule({"Monday"}, {"08:00:00"}, std::vector<std::string>{"2026-01-01..2030-12-31"}),
         wednesdayNoon, kAllHolidays},
        // Special days: their own times, whatever the weekday; silent ones skipped.
        {"a special Saturday",
         special(schedule({"Monday"}, {"08:00:00"}), "2026-12-19", {"09:30:00"}), wednesdayNoon,
         "Next horn: Saturday 2026-12-19 09:30:00"},
        {"a special day today with a later time",
         special(schedule({"Wednesday"}, {"17:30:00"}), "2026-12-16", {"13:00:00"}), wednesdayNoon,
         "Next horn: Wednesday 2026-12-16 13:00:00"},
        {"a silent special Monday", special(schedule({"Monday"}, {"08:00:00"}), "2026-12-21", {}),
         wednesdayNoon, "Next horn: Monday 2026-12-28 08:00:00"},
        {"special days alone", special(config{}, "2027-03-01..2027-03-05", {"08:30:00"}),
         wednesdayNoon, "Next horn: Monday 2027-03-01 08:30:00"},
    };
    for (const NextCase& c : cases) {
        EXPECT_EQ(NextHorn(c.conf).after(c.now).text, c.text) << c.name;
    }
}

TEST(NextHorn, TheStatusHoldsUntilTheHornItNamesOrTheNextDate) {
    const NextHorn next(schedule({"Wednesday"}, {"17:30:00"}));
    EXPECT_EQ(next.after(at(2026, 12, 16, 12, 0, 0)).until, at(2026, 12, 16, 17, 30, 0));
    const NextHorn silent(
        schedule({"Monday"}, {"08:00:00"}, std::vector<std::string>{"2026-01-01..2030-12-31"}));
    // With no horn to name, the text holds only to the next midnight: a new date moves the year
    // looked ahead, so the answer can change.
    EXPECT_EQ(silent.after(at(2026, 12, 16, 12, 0, 0)).until, at(2026, 12, 17, 0, 0, 0));
}

// Stands in for the service manager. The calls go into one list, because the order between a
// status and the pass it comes with is part of what is tested.
class RecordingHooks : public ServiceHooks {
  public:
    void ready(std::string_view status) override {
        calls.push_back("ready " + std::string(status));
    }
    void status(std::string_view text) override { calls.push_back("status " + std::string(text)); }
    void passDone() override { calls.push_back("pass"); }
    std::vector<std::string> calls;
};

// With passes at 17:29:59 to 17:30:03, the pass at 17:30:00 tells nothing new, as the horn named
// is due in that very second. The pass at 17:30:01 names 17:30:02, and the one at 17:30:03 names
// the next Wednesday. A new status comes before the pass it belongs to is handed on.
TEST(HornStatusHooks, TellsTheNextHornOnceTheOneNamedIsPast) {
    const config conf = schedule({"Wednesday"}, {"17:30:00", "17:30:02"});
    test::FakeScheduleClock clock(at(2026, 12, 16, 17, 29, 59) * kNs, 100 * kNs);
    RecordingHooks manager;
    HornStatusHooks hooks(conf, manager, clock);
    hooks.ready(hooks.statusNow());
    for (int pass = 0; pass < 5; ++pass) {  // 17:29:59 .. 17:30:03
        // The clock moves after the call, so the first pass still sees 17:29:59.
        hooks.passDone();
        clock.advance(kNs);
    }
    EXPECT_EQ(manager.calls, (std::vector<std::string>{
                                 "ready Next horn: Wednesday 2026-12-16 17:30:00",
                                 "pass",
                                 "pass",
                                 "status Next horn: Wednesday 2026-12-16 17:30:02",
                                 "pass",
                                 "pass",
                                 "status Next horn: Wednesday 2026-12-23 17:30:00",
                                 "pass",
                             }));
}

TEST(HornStatusHooks, AConfigurationLoadedAgainIsToldAtTheNextPass) {
    const config first = schedule({"Wednesday"}, {"17:30:00"});
    test::FakeScheduleClock clock(at(2026, 12, 16, 17, 0, 0) * kNs, 100 * kNs);
    RecordingHooks manager;
    HornStatusHooks hooks(first, manager, clock);
    hooks.ready(hooks.statusNow());
    // The new configuration writes nothing by itself; the first passDone after it does, though the
    // horn named before is still half an hour away. The second passDone adds no status, since the
    // text has not changed.
    hooks.configChanged(schedule({"Thursday"}, {"08:00:00"}));
    hooks.passDone();
    hooks.passDone();
    EXPECT_EQ(manager.calls, (std::vector<std::string>{
                                 "ready Next horn: Wednesday 2026-12-16 17:30:00",
                                 "pass",
                                 "status Next horn: Thursday 2026-12-17 08:00:00",
                                 "pass",
                             }));
}

}  // namespace
}  // namespace kolvo

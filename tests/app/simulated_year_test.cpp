// A year of the schedule on the fake clock, through zones with daylight saving:
// every configured time is either served or reported missed, exactly as often
// as a count worked out from the zone's rules alone says.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/loop/schedule_loop.hpp"
#include "support/capture_output.hpp"
#include "support/fake_schedule_clock.hpp"
#include "support/zone_rules.hpp"

namespace kolvo {
namespace {

using test::kNs;
using test::ZoneRules;

// The whole year takes tens of millions of passes: seconds in a plain build,
// too long under the sanitizers or an emulator. There the weeks around each
// change and two ordinary weeks stand for it.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kWholeYear = false;
#else
constexpr bool kWholeYear = true;
#endif

constexpr int kYear = 2025;
constexpr std::int64_t kDay = 86'400;

// Weekdays and Sunday (the changes fall on Sundays); times inside the skipped
// and repeated hours of the three zones, ordinary ones, one that never matches.
config yearTimetable() {
    config conf;
    conf.Days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Sunday"};
    conf.Times = {"01:30:00", "01:45:00", "02:15:00", "02:30:00", "08:00:00",
                  "12:30:00", "17:15:30", "23:59:59", "8:00:00"};
    return conf;
}

struct Counts {
    std::uint64_t served = 0;
    std::uint64_t missed = 0;
};

// Local seconds of a broken-down time, by its own arithmetic.
std::int64_t calendarSeconds(const std::tm& tm) {
    using namespace std::chrono;
    const sys_days day{year{tm.tm_year + 1900} / month{unsigned(tm.tm_mon + 1)} /
                       unsigned(tm.tm_mday)};
    return day.time_since_epoch().count() * kDay + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// What a loop with one pass in every second of [start, end) must do: each
// configured (day, time) is served once for every instant whose local time it
// is, and reported missed when no instant has it yet it lies between the first
// and the last pass.
Counts expectedCounts(const ZoneRules& zone, const config& conf, std::int64_t start,
                      std::int64_t end) {
    static constexpr std::array<const char*, 7> names = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::vector<std::pair<int, std::int64_t>> pairs;  // weekday, second of the day
    for (const std::string& day : conf.Days) {
        for (const std::string& time : conf.Times) {
            for (int wd = 0; wd < 7; ++wd) {
                if (day != names[static_cast<std::size_t>(wd)]) {
                    continue;
                }
                for (std::int64_t s = 0; s < kDay; ++s) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(s / 3600),
                                  int(s / 60 % 60), int(s % 60));
                    if (time == text) {
                        pairs.emplace_back(wd, s);
                    }
                }
            }
        }
    }
    const std::int64_t first = calendarSeconds(zone.fieldsAt(start));
    const std::int64_t last = calendarSeconds(zone.fieldsAt(end - 1));
    Counts counts;
    for (std::int64_t day = first / kDay - 1; day <= last / kDay + 1; ++day) {
        const int wd = static_cast<int>(((day + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
        for (const auto& [pairDay, second] : pairs) {
            if (pairDay != wd) {
                continue;
            }
            const std::int64_t local = day * kDay + second;
            std::uint64_t instants = 0;
            for (const std::int64_t offset : {zone.standardOffset, zone.daylightOffset}) {
                const std::int64_t at = local - offset;
                if (at >= start && at < end && zone.offsetAt(at) == offset) {
                    ++instants;
                }
                if (zone.daylightOffset == zone.standardOffset) {
                    break;
                }
            }
            counts.served += instants;
            counts.missed += (instants == 0 && local > first && local < last) ? 1 : 0;
        }
    }
    return counts;
}

// Runs the loop over [start, end) on the zone; counts horn calls and missed times.
Counts simulate(const ZoneRules& zone, const config& conf, std::int64_t start, std::int64_t end,
                std::vector<std::string>& causes) {
    test::CaptureOutput output;
    LoggerSettings settings = programLoggerSettings();
    settings.output = &output;
    settings.localTime = [] { return std::tm{}; };
    const ConsoleLogger log(settings);
    // Passes fall at steady 0, 0.999, 1.999, ... s: this limit stops the loop
    // after the pass of the second before `end`.
    test::FakeScheduleClock clock(start * kNs + 2'000'000, (end - start - 1) * kNs + kNs / 2,
                                  [&](std::int64_t t) { return zone.fieldsAt(t); });
    clock.recordSleeps = false;
    Counts counts;
    try {
        runSchedule(
            conf, log, clock,
            [&](const HornTarget&, const std::string&, const ConsoleLogger&) { ++counts.served; });
    } catch (const test::StopLoop&) {
    }
    for (const std::string& write : output.writes()) {
        const std::string line = test::withoutSgr(write);
        if (line.find("Missed horn time") != std::string::npos) {
            ++counts.missed;
            causes.push_back(line.substr(line.find("Cause: ") + 7));
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    return counts;
}

// The stretches simulated: the whole year, or the weeks around each change and
// two ordinary weeks.
std::vector<std::pair<std::int64_t, std::int64_t>> stretches(const ZoneRules& zone) {
    if (kWholeYear) {
        const std::int64_t from = test::utcSeconds(kYear, 1, 1, 0, 0, 0);
        const std::int64_t to = test::utcSeconds(kYear + 1, 1, 1, 0, 0, 0);
        return {{from - zone.offsetAt(from), to - zone.offsetAt(to)}};
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const std::int64_t change : zone.changesIn(kYear)) {
        out.emplace_back(change - 3 * kDay, change + 4 * kDay);
    }
    for (const unsigned month : {1u, 7u}) {
        const std::int64_t from = test::utcSeconds(kYear, month, 8, 0, 0, 0);
        out.emplace_back(from, from + 7 * kDay);
    }
    return out;
}

class SimulatedYear : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SimulatedYear, ServesAndReportsMissedExactlyAsTheZoneRulesCount) {
    const ZoneRules& zone = test::realZoneRules()[GetParam()];
    const config conf = yearTimetable();
    Counts expected;
    Counts got;
    std::vector<std::string> causes;
    for (const auto& [start, end] : stretches(zone)) {
        const Counts want = expectedCounts(zone, conf, start, end);
        const Counts have = simulate(zone, conf, start, end, causes);
        EXPECT_EQ(have.served, want.served) << zone.name << " from " << start;
        EXPECT_EQ(have.missed, want.missed) << zone.name << " from " << start;
        expected.served += want.served;
        expected.missed += want.missed;
        got.served += have.served;
        got.missed += have.missed;
    }
    // Not vacuous: the skipped hour holds configured times in every zone with
    // daylight saving (02:15:00 once a year, and 02:30:00 in Berlin and New York).
    const bool daylightSaving = zone.daylightOffset != zone.standardOffset;
    EXPECT_GT(expected.served, kWholeYear ? 1500u : 90u);
    EXPECT_EQ(expected.missed > 0, daylightSaving);
    for (const std::string& cause : causes) {
        EXPECT_EQ(cause, "the clock moved forward for daylight-saving time\n");
    }
    std::printf("%s: served %llu, missed %llu (%s)\n", zone.name.c_str(),
                static_cast<unsigned long long>(got.served),
                static_cast<unsigned long long>(got.missed),
                kWholeYear ? "whole year" : "weeks around the changes");
}

INSTANTIATE_TEST_SUITE_P(Zones, SimulatedYear, ::testing::Range<std::size_t>(0, 4),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             std::string name = test::realZoneRules()[param.param].name;
                             for (char& c : name) {
                                 c = (c == '/') ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace kolvo

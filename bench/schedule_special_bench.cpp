// Special days in the schedule: what one pass of the loop costs with 1,000
// special entries (the date's times are resolved once a day and kept), what
// resolving a date costs, and counting the missed times of a week's gap.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/loop/today_times.hpp"
#include "console/console_logger.hpp"
#include "schedule/calendar.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/plan.hpp"

namespace kolvo {
namespace {

using namespace std::chrono;

constexpr int kEntries = 1000;

// A school timetable and 1,000 special entries, each a date, a range and a
// yearly date, with four times; none covers 2027-06-15, the date the passes
// run on, so every lookup reads all of them.
config bigConfig() {
    config conf;
    conf.Times = {"08:00:00", "08:45:00", "09:40:00", "10:35:00",
                  "11:30:00", "12:25:00", "13:20:00", "14:15:00"};
    conf.Days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    conf.Holidays = std::vector<std::string>{"2026-12-21..2027-01-05", "--05-01"};
    std::vector<SpecialEntry> special;
    const sys_days base{year{2028} / January / 1};
    for (int i = 0; i < kEntries; ++i) {
        const std::string first = isoDateText(year_month_day{base + days{3 * i}});
        const std::string last = isoDateText(year_month_day{base + days{3 * i + 1}});
        char yearly[8];
        std::snprintf(yearly, sizeof yearly, "--%02d-%02d", i % 12 + 1, i % 28 + 1);
        special.push_back(SpecialEntry{
            std::vector<std::string>{first, first + ".." + last,
                                     (i % 12 + 1 == 6 && i % 28 + 1 == 15) ? "--06-16" : yearly},
            std::vector<std::string>{"08:30:00", "10:00:00", "11:30:00", "13:00:00"}});
    }
    conf.Special = std::move(special);
    return conf;
}

LocalTime localTimeOn(const year_month_day& date, int secondOfDay) {
    LocalTime now;
    now.fields.tm_year = static_cast<int>(date.year()) - 1900;
    now.fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    now.fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    now.fields.tm_hour = secondOfDay / 3600;
    now.fields.tm_min = secondOfDay / 60 % 60;
    now.fields.tm_sec = secondOfDay % 60;
    return now;
}

ConsoleLogger quietLogger() {
    LoggerSettings settings = defaultLoggerSettings();
    settings.level = kLevelOff;
    return ConsoleLogger(settings);
}

// What every pass of the loop does to find its horn requests.
void BM_PassWith1000SpecialEntries(benchmark::State& state) {
    const config conf = bigConfig();
    const HornDays days(conf);
    TodayTimes today(days);
    const ConsoleLogger log = quietLogger();
    const year_month_day date = year{2027} / June / 15;
    int second = 8 * 3600;
    for (auto _ : state) {
        const LocalTime now = localTimeOn(date, second);
        benchmark::DoNotOptimize(today.at(now, log).requestsAt(second));
        second = second == 86399 ? 0 : second + 1;
    }
}
BENCHMARK(BM_PassWith1000SpecialEntries);

// Once a day: the date's times looked up among all entries.
void BM_ResolveADateAmong1000SpecialEntries(benchmark::State& state) {
    const config conf = bigConfig();
    const HornDays days(conf);
    const year_month_day date = year{2027} / June / 15;
    for (auto _ : state) {
        benchmark::DoNotOptimize(days.on(date));
    }
}
BENCHMARK(BM_ResolveADateAmong1000SpecialEntries);

// A week's gap (machine asleep): every date in it resolved, its times counted.
void BM_MissedTimesOfAWeekWith1000SpecialEntries(benchmark::State& state) {
    const config conf = bigConfig();
    const HornDays days(conf);
    const std::int64_t first = sys_days{year{2027} / June / 14}.time_since_epoch().count() * 86400;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hornMomentsIn(days, first, first + 7 * 86400, 10));
    }
}
BENCHMARK(BM_MissedTimesOfAWeekWith1000SpecialEntries);

// Start-up: reading the entries, and the start-up check's year ahead.
void BM_StartUpWith1000SpecialEntries(benchmark::State& state) {
    const config conf = bigConfig();
    for (auto _ : state) {
        const std::int64_t now =
            sys_days{year{2027} / June / 15}.time_since_epoch().count() * std::int64_t{86400};
        benchmark::DoNotOptimize(nextHornInComingYear(HornDays(conf), machineZone(), now));
    }
}
BENCHMARK(BM_StartUpWith1000SpecialEntries);

}  // namespace
}  // namespace kolvo

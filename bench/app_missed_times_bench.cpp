// What reporting missed times costs in the schedule loop, for the files that
// used to make it slow: 86,400 times x 350 day entries (30 million pairs)
// after a 3-second stop, the same with one holiday after the clock was set
// forward by up to a hundred years, and 100,000 holiday entries after it was
// set forward by up to a thousand. The report runs after the horn of its
// second; the goal is well under 100 ms (10 ms for the hundred years), so
// that the next second's pass is on time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/loop/missed_times.hpp"
#include "app/loop/schedule_loop.hpp"
#include "config/config.hpp"
#include "config/holidays.hpp"
#include "console/console_logger.hpp"
#include "console/text_output.hpp"
#include "schedule/calendar.hpp"
#include "schedule/horn_days.hpp"

namespace kolvo {
namespace {

using namespace std::chrono;

class NoOutput : public TextOutput {
  public:
    void write(std::string_view) override {}
};

std::string hms(int second) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                  second % 60);
    return text;
}

const std::vector<std::string> kWeek = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};

config thirtyMillionPairs() {
    config conf;
    for (int second = 0; second < 86'400; ++second) {
        conf.Times.push_back(hms(second));
    }
    for (int i = 0; i < 350; ++i) {
        conf.Days.push_back(kWeek[static_cast<std::size_t>(i % 7)]);
    }
    return conf;
}

// A school's timetable and 100,000 holiday entries over the coming four
// hundred years, about half of those dates: mostly single dates, every tenth a
// three-day range, every thousandth a yearly date.
config hundredThousandHolidays() {
    config conf;
    conf.Times = {"08:00:00", "12:00:00", "16:30:00"};
    conf.Days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    std::vector<std::string> holidays;
    const sys_days start{2026y / January / 1};
    for (int i = 0; i < 100'000; ++i) {
        const sys_days day = start + days{(i * 7919LL) % 146'000};
        const std::string date = isoDateText(year_month_day{day});
        if (i % 1000 == 999) {
            holidays.push_back("--" + date.substr(5));
        } else if (i % 10 == 9) {
            holidays.push_back(date + ".." + isoDateText(year_month_day{day + days{2}}));
        } else {
            holidays.push_back(date);
        }
    }
    conf.Holidays = holidays;
    return conf;
}

LocalTime localAt(sys_seconds at) {
    LocalTime t;
    t.epochSeconds = at.time_since_epoch().count();
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{at - day};
    t.fields.tm_year = static_cast<int>(date.year()) - 1900;
    t.fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    t.fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    t.fields.tm_hour = static_cast<int>(clock.hours().count());
    t.fields.tm_min = static_cast<int>(clock.minutes().count());
    t.fields.tm_sec = static_cast<int>(clock.seconds().count());
    return t;
}

// One report of the schedule loop for a gap of `gap` between two passes, the
// clock stepped forward (wall and local moved, steady did not).
void report(benchmark::State& state, const config& conf, seconds gap, bool stepped) {
    NoOutput output;
    LoggerSettings settings = programLoggerSettings();
    settings.output = &output;
    const ConsoleLogger log(settings);
    const HornDays hornDays(conf);
    const MissedTimeCounter counter(conf);
    const sys_seconds start = sys_days{2026y / March / 2} + 10h + 30min + 26s;
    const PassRecord before{localAt(start), 50s, {}};
    const PassRecord after{localAt(start + gap), stepped ? 51s : 50s + gap, {}};
    for (auto _ : state) {
        reportMissedTimes(hornDays, counter, log, before, after);
    }
    const MissedTimes missed = missedTimes(hornDays, counter, localSeconds(before.at.fields),
                                           localSeconds(after.at.fields), kMissedLinesShown);
    state.counters["missed"] = static_cast<double>(missed.total);
}

void BM_ReportAfterAThreeSecondStop_30MillionPairs(benchmark::State& state) {
    static const config conf = thirtyMillionPairs();
    report(state, conf, 3s, false);
}
BENCHMARK(BM_ReportAfterAThreeSecondStop_30MillionPairs)->Unit(benchmark::kMillisecond);

void BM_ReportAfterAWeekAsleep_30MillionPairs(benchmark::State& state) {
    static const config conf = thirtyMillionPairs();
    report(state, conf, days{7}, true);
}
BENCHMARK(BM_ReportAfterAWeekAsleep_30MillionPairs)->Unit(benchmark::kMillisecond);

// Read once at start-up, not in the report.
void BM_ReadTheTimetable_30MillionPairs(benchmark::State& state) {
    static const config conf = thirtyMillionPairs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MissedTimeCounter(conf));
    }
}
BENCHMARK(BM_ReadTheTimetable_30MillionPairs)->Unit(benchmark::kMillisecond);

// The 30 million pairs and one holiday long past: every date of the gap has
// the timetable's times, so that nothing is left out on its account.
void BM_ReportAfterClockSetForward_30MillionPairsAndAPastHoliday(benchmark::State& state) {
    static const config conf = [] {
        config c = thirtyMillionPairs();
        c.Holidays = std::vector<std::string>{"2000-01-01"};
        return c;
    }();
    report(state, conf, days{365 * state.range(0)}, true);
}
BENCHMARK(BM_ReportAfterClockSetForward_30MillionPairsAndAPastHoliday)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->ArgName("years")
    ->Unit(benchmark::kMillisecond);

void BM_ReportAfterClockSetForward_100000Holidays(benchmark::State& state) {
    static const config conf = hundredThousandHolidays();
    report(state, conf, days{365 * state.range(0)}, true);
}
BENCHMARK(BM_ReportAfterClockSetForward_100000Holidays)
    ->Arg(1)
    ->Arg(10)
    ->Arg(1000)
    ->ArgName("years")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvo

namespace kolvo {
namespace {

// For comparison: one ordinary pass over the same lists, fifty matches (the
// horn itself not sounded): the day's times are resolved once, the pass looks
// its second up in them.
void BM_OnePass_30MillionPairs(benchmark::State& state) {
    static const config conf = thirtyMillionPairs();
    const DayTimes today = HornDays(conf).on(2026y / March / 2);
    const int second = 10 * 3600 + 30 * 60 + 26;
    std::size_t matches = 0;
    for (auto _ : state) {
        matches += today.requestsAt(second);
    }
    benchmark::DoNotOptimize(matches);
}
BENCHMARK(BM_OnePass_30MillionPairs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kolvo

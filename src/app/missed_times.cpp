#include "app/missed_times.hpp"

#include <array>
#include <optional>
#include <queue>
#include <string>
#include <tuple>

#include "config/holidays.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kWeek = 7 * kDay;

// How far the system clock may run ahead of the steady clock between two
// passes before the gap is put down to the system clock: well above the slew
// of time synchronisation, well below the second it takes to skip a time.
constexpr std::chrono::nanoseconds kWallAheadBound = 500ms;
// A horn request that lasted longer than this made the next pass late.
constexpr std::chrono::nanoseconds kHornBound = 1s;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Sunday 0 .. Saturday 6 of a day counted from 1970-01-01, a Thursday.
int weekdayOfDay(std::int64_t day) {
    const std::int64_t r = (day + 4) % 7;
    return static_cast<int>(r < 0 ? r + 7 : r);
}

// The weekday a Days entry names, when it names one exactly.
std::optional<int> weekdayOfEntry(const std::string& entry) {
    static constexpr std::array<std::string_view, 7> names = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (entry == names[i]) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// The second of the day a Times entry names, when it is exactly HH:MM:SS as
// the schedule writes the time of day (the only form that can ever match).
std::optional<std::int64_t> secondOfEntry(const std::string& entry) {
    if (entry.size() != 8 || entry[2] != ':' || entry[5] != ':') {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at, int limit) -> std::optional<int> {
        const char tens = entry[at];
        const char ones = entry[at + 1];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9') {
            return std::nullopt;
        }
        const int value = (tens - '0') * 10 + (ones - '0');
        return value < limit ? std::optional<int>(value) : std::nullopt;
    };
    const auto h = field(0, 24);
    const auto m = field(3, 60);
    const auto s = field(6, 60);
    if (!h || !m || !s) {
        return std::nullopt;
    }
    return *h * 3600LL + *m * 60LL + *s;
}

std::chrono::year_month_day dateOf(std::int64_t localSecond) {
    return std::chrono::year_month_day{
        std::chrono::sys_days{std::chrono::days{floorDiv(localSecond, kDay)}}};
}

// One configured pair that can match, with its next moment in the gap.
struct Pair {
    const std::string* day;
    const std::string* time;
    int weekday;
    std::int64_t second;
};

// The first moment of `pair` at or after `from`.
std::int64_t firstMoment(const Pair& pair, std::int64_t from) {
    std::int64_t day = floorDiv(from, kDay);
    if (day * kDay + pair.second < from) {
        ++day;
    }
    day += (pair.weekday - weekdayOfDay(day) + 7) % 7;
    return day * kDay + pair.second;
}

std::vector<Pair> matchablePairs(const config& conf) {
    std::vector<Pair> pairs;
    for (const std::string& day : conf.Days) {
        const auto weekday = weekdayOfEntry(day);
        if (!weekday) {
            continue;
        }
        for (const std::string& time : conf.Times) {
            if (const auto second = secondOfEntry(time)) {
                pairs.push_back(Pair{&day, &time, *weekday, *second});
            }
        }
    }
    return pairs;
}

// How many moments of `pair` lie in [first, last], counting only those on
// dates that are not silent.
std::uint64_t momentsIn(const Pair& pair, std::int64_t first, std::int64_t last,
                        const SilentDate& silent) {
    std::int64_t moment = firstMoment(pair, first);
    if (moment > last) {
        return 0;
    }
    if (!silent) {
        return static_cast<std::uint64_t>((last - moment) / kWeek + 1);
    }
    std::uint64_t count = 0;
    for (; moment <= last; moment += kWeek) {
        count += silent(dateOf(moment)) ? 0 : 1;
    }
    return count;
}

}  // namespace

std::string_view missedCauseText(MissedCause cause) {
    switch (cause) {
        case MissedCause::kHornRequestRunning:
            return "a horn request was still running";
        case MissedCause::kDaylightSaving:
            return "the clock moved forward for daylight-saving time";
        case MissedCause::kClockSetForward:
            return "the system clock was set forward or the machine was asleep";
        case MissedCause::kHeldUp:
            break;
    }
    return "the program was held up";
}

std::int64_t localSeconds(const std::tm& fields) {
    using namespace std::chrono;
    const std::int64_t days = sys_days{dateOf(fields)}.time_since_epoch().count();
    return days * kDay + fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

MissedTimes missedTimes(const config& conf, std::int64_t after, std::int64_t before,
                        std::size_t limit, const SilentDate& silent) {
    MissedTimes result;
    const std::int64_t first = after + 1;
    const std::int64_t last = before - 1;
    if (last < first) {
        return result;
    }
    const std::vector<Pair> pairs = matchablePairs(conf);

    // The earliest moments of all pairs, merged in time order (pairs in the
    // order a pass matches them within one second).
    using Next = std::tuple<std::int64_t, std::size_t>;  // moment, index of the pair
    std::priority_queue<Next, std::vector<Next>, std::greater<>> queue;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        result.total += momentsIn(pairs[i], first, last, silent);
        const std::int64_t moment = firstMoment(pairs[i], first);
        if (moment <= last) {
            queue.emplace(moment, i);
        }
    }
    while (result.listed.size() < limit && !queue.empty()) {
        const auto [moment, index] = queue.top();
        queue.pop();
        const Pair& pair = pairs[index];
        if (!silent || !silent(dateOf(moment))) {
            result.listed.push_back(MissedTime{dateOf(moment), *pair.day, *pair.time});
        }
        if (moment + kWeek <= last) {
            queue.emplace(moment + kWeek, index);
        }
    }
    return result;
}

MissedCause missedCause(const PassClocks& previous, const PassClocks& current,
                        std::chrono::nanoseconds previousHornTime) {
    const std::chrono::nanoseconds wallAdvance = current.wall - previous.wall;
    const std::chrono::nanoseconds steadyAdvance = current.steady - previous.steady;
    if (wallAdvance - steadyAdvance > kWallAheadBound) {
        return MissedCause::kClockSetForward;
    }
    // The zone's offset from the system clock, before and after, in whole seconds.
    const auto offset = [](const PassClocks& c) {
        return c.local - std::chrono::floor<std::chrono::seconds>(c.wall).count();
    };
    if (offset(current) > offset(previous)) {
        return MissedCause::kDaylightSaving;
    }
    if (previousHornTime > kHornBound) {
        return MissedCause::kHornRequestRunning;
    }
    return MissedCause::kHeldUp;
}

}  // namespace kolvo

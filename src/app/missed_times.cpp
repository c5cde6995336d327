#include "app/missed_times.hpp"

#include <queue>
#include <string>
#include <tuple>

#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDay = kSecondsPerDay;
constexpr std::int64_t kWeek = kDaysInWeek * kDay;

// How far the system clock may run ahead of the steady clock between two
// passes before the gap is put down to the system clock: well above the slew
// of time synchronisation, well below the second it takes to skip a time.
constexpr std::chrono::nanoseconds kWallAheadBound = 500ms;
// A horn request that lasted longer than this made the next pass late.
constexpr std::chrono::nanoseconds kHornBound = 1s;

PassClocks passClocks(const PassRecord& pass) {
    return PassClocks{
        localSeconds(pass.at.fields),
        std::chrono::seconds(pass.at.epochSeconds) + std::chrono::nanoseconds(pass.at.nanosecond),
        pass.steady};
}

bool isSilent(const SilentDate& silent, std::int64_t localSecond) {
    return silent && silent(dateOfLocalSecond(localSecond)).has_value();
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
    std::int64_t midnight = localSeconds(dateOfLocalSecond(from));
    if (midnight + pair.second < from) {
        midnight += kDay;
    }
    const int weekday = weekdayOf(dateOfLocalSecond(midnight));
    midnight += (pair.weekday - weekday + kDaysInWeek) % kDaysInWeek * kDay;
    return midnight + pair.second;
}

std::vector<Pair> matchablePairs(const config& conf) {
    std::vector<Pair> pairs;
    for (const std::string& day : conf.Days) {
        const auto weekday = matchableDay(day);
        if (!weekday) {
            continue;
        }
        for (const std::string& time : conf.Times) {
            if (const auto second = matchableTime(time)) {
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
        count += isSilent(silent, moment) ? 0 : 1;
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
        if (!isSilent(silent, moment)) {
            result.listed.push_back({dateOfLocalSecond(moment), *pair.day, *pair.time});
        }
        if (moment + kWeek <= last) {
            queue.emplace(moment + kWeek, index);
        }
    }
    return result;
}

MissedTimes missedTimes(const HornDays& days, const config& conf, std::int64_t after,
                        std::int64_t before, std::size_t limit, const SilentDate& silent) {
    if (days.plain()) {
        return missedTimes(conf, after, before, limit, silent);
    }
    const HornMoments moments = hornMomentsIn(days, after + 1, before - 1, limit, silent);
    MissedTimes result;
    result.total = moments.total;
    for (const HornMoment& moment : moments.listed) {
        result.listed.push_back({moment.date, std::string(weekdayName(weekdayOf(moment.date))),
                                 secondOfDayText(moment.second), moment.specialDate});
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

void reportMissedTimes(const HornDays& days, const config& conf, const ConsoleLogger& log,
                       const PassRecord& previous, const PassRecord& current,
                       const SilentDate& silent) {
    const PassClocks before = passClocks(previous);
    const PassClocks after = passClocks(current);
    if (after.local - before.local <= 1) {
        return;
    }
    const MissedTimes missed =
        missedTimes(days, conf, before.local, after.local, kMissedLinesShown, silent);
    if (missed.total == 0) {
        return;
    }
    const std::string cause(missedCauseText(missedCause(before, after, previous.hornTime)));
    for (const MissedTime& time : missed.listed) {
        std::vector<LogArgument> arguments = {{"Day", time.day}, {"Date", isoDateText(time.date)}};
        if (time.specialDate) {
            arguments.push_back({"Special", time.specialDate->text});
        }
        arguments.push_back({"Time", time.time});
        arguments.push_back({"Cause", cause});
        log.error("Missed horn time", arguments);
    }
    if (missed.total > missed.listed.size()) {
        log.error(
            "More missed horn times",
            {{"Count", std::to_string(missed.total - missed.listed.size())}, {"Cause", cause}});
    }
}

}  // namespace kolvo

/*
 * Finds the configured horn times that fell between two passes and logs them as errors with a
 * cause. reportMissedTimes turns two pass records into clock readings, gets the times strictly
 * between them from missedTimes and the cause from missedCause, and hands both to logMissed.
 * Counting and listing are separate: the total covers the whole gap, while the listed lines come
 * from its earliest dates up to a limit. reportHornBusy and reportTimesBeforeTaken fill a
 * MissedTimes of their own and share logMissed.
 */
#include "app/loop/missed_times.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "common/quote.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDay = kSecondsPerDay;

// How far the system clock may run ahead of the steady clock between two
// passes before the gap is put down to the system clock: well above the slew
// of time synchronisation, well below the second it takes to skip a time.
constexpr std::chrono::nanoseconds kWallAheadBound = 500ms;

// The wall reading keeps its nanoseconds, which missedCause needs to compare advances against a
// bound of half a second; the local one is in whole seconds.
PassClocks passClocks(const PassRecord& pass) {
    return PassClocks{
        localSeconds(pass.at.fields),
        std::chrono::seconds(pass.at.epochSeconds) + std::chrono::nanoseconds(pass.at.nanosecond),
        pass.steady};
}

// a * b and a + b, or the largest count when the result does not fit.
std::uint64_t product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result = 0;
    return __builtin_mul_overflow(a, b, &result) ? UINT64_MAX : result;
}
std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result = 0;
    return __builtin_add_overflow(a, b, &result) ? UINT64_MAX : result;
}

// One error line for each listed time, then the count of the others; the
// horn's label last when the lines are one horn's.
void logMissed(const MissedTimes& missed, MissedCause why, const ConsoleLogger& log,
               const std::string& hornLabel = {}) {
    if (missed.total == 0) {
        return;
    }
    const std::string cause(missedCauseText(why));
    for (const MissedTime& time : missed.listed) {
        std::vector<LogArgument> arguments = {{"Day", std::string(time.day)},
                                              {"Date", isoDateText(time.date)}};
        if (time.specialDate) {
            arguments.push_back({"Special", time.specialDate->text});
        }
        arguments.push_back({"Time", time.time});
        arguments.push_back({"Cause", cause});
        if (!hornLabel.empty()) {
            arguments.push_back({"Horn", visibleControls(hornLabel)});
        }
        log.error("Missed horn time", arguments);
    }
    // The total includes the listed lines, so 25 missed with 10 listed gives a Count of 15.
    if (missed.total > missed.listed.size()) {
        std::vector<LogArgument> arguments = {
            {"Count", std::to_string(missed.total - missed.listed.size())}, {"Cause", cause}};
        if (!hornLabel.empty()) {
            arguments.push_back({"Horn", visibleControls(hornLabel)});
        }
        log.error("More missed horn times", arguments);
    }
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
        case MissedCause::kConfigLoading:
            return "config.yaml was saved but not yet loaded";
        // Leaves the switch for the return below, which also serves a value outside the
        // enumerators. With no default case, a compiler that checks switches can point out an
        // enumerator added without a text.
        case MissedCause::kHeldUp:
            break;
    }
    return "the program was held up";
}

MissedTimeCounter::MissedTimeCounter(const config& conf) {
    const Timetable table = timetableOf(conf);
    seconds_ = table.times;
    // pairsOn and list search seconds_ by halving, which needs ascending order. Repeats stay,
    // since a time listed twice counts twice.
    std::sort(seconds_.begin(), seconds_.end());
    for (std::size_t weekday = 0; weekday < daysNamed_.size(); ++weekday) {
        daysNamed_[weekday] = static_cast<std::uint64_t>(table.daysNamed[weekday]);
    }
}

// The number of times from `from` to `to`, multiplied by the Days entries that name the weekday.
// With the weekday named twice and times at 28800 and 43200, the range 30000 to 50000 holds one
// time and gives 2 * 1 = 2.
std::uint64_t MissedTimeCounter::pairsOn(int weekday, std::int64_t from, std::int64_t to) const {
    const std::uint64_t days = daysNamed_[static_cast<std::size_t>(weekday)];
    if (days == 0) {
        return 0;
    }
    const auto begin = std::lower_bound(seconds_.begin(), seconds_.end(), from);
    const auto end = std::upper_bound(begin, seconds_.end(), to);
    return days * static_cast<std::uint64_t>(end - begin);
}

// The first and the last date whole or in part, the whole dates between in
// closed form: a few multiplications per weekday, whatever the gap.
std::uint64_t MissedTimeCounter::countUnsilenced(std::int64_t first, std::int64_t last) const {
    const std::int64_t firstMidnight = localSeconds(dateOfLocalSecond(first));
    const std::int64_t lastMidnight = localSeconds(dateOfLocalSecond(last));
    const int firstWeekday = weekdayOf(dateOfLocalSecond(first));
    // On a single date both ends cut the same day; adding a first and a last part as below would
    // count its times wrongly.
    if (firstMidnight == lastMidnight) {
        return pairsOn(firstWeekday, first - firstMidnight, last - lastMidnight);
    }
    // With each weekday named once and times 08:00:00 and 12:00:00, a gap from Monday 10:00:00 to
    // Thursday 09:00:00 gives 1 for Monday and 1 for Thursday here, then 2 each for Tuesday and
    // Wednesday in the loop: 6.
    std::uint64_t total = pairsOn(firstWeekday, first - firstMidnight, kDay - 1) +
                          pairsOn(weekdayOf(dateOfLocalSecond(last)), 0, last - lastMidnight);
    const auto perDay = static_cast<std::uint64_t>(seconds_.size());
    for (int weekday = 0; weekday < kDaysInWeek; ++weekday) {
        // The day numbers run from the date after the first to the date before the last. For
        // neighbouring dates the start is one above the end, and that must count as no dates.
        const auto dates = static_cast<std::uint64_t>(
            daysOnWeekday(firstMidnight / kDay + 1, lastMidnight / kDay - 1, weekday));
        const std::uint64_t named = daysNamed_[static_cast<std::size_t>(weekday)];
        // Saturating steps: a count too large for 64 bits stays at the maximum instead of wrapping
        // round to a small one.
        total = sum(total, product(product(dates, named), perDay));
    }
    return total;
}

// The earliest pairs in time order. The pairs of one second all read the same
// (the weekday's name, the second's HH:MM:SS): one for each Days entry and
// each Times entry naming them.
void MissedTimeCounter::list(std::int64_t first, std::int64_t last, std::size_t limit,
                             std::vector<MissedTime>& out) const {
    const std::int64_t firstMidnight = localSeconds(dateOfLocalSecond(first));
    // The first date counts as one of the dates looked at, hence the - 1: the range ends with the
    // last second of the last of them. It bounds the walk when few or no times match.
    last = std::min(last, firstMidnight + kMissedDaysLookedAt * kDay - 1);
    for (std::int64_t midnight = firstMidnight; midnight <= last && out.size() < limit;
         midnight += kDay) {
        const std::chrono::year_month_day date = dateOfLocalSecond(midnight);
        const int weekday = weekdayOf(date);
        const std::uint64_t days = daysNamed_[static_cast<std::size_t>(weekday)];
        const std::int64_t to = std::min(last - midnight, kDay - 1);
        // Only on the first date does this cut off earlier times. On later dates first - midnight
        // is negative, so the search gives the first time of the day.
        auto time = std::lower_bound(seconds_.begin(), seconds_.end(), first - midnight);
        if (days == 0 || time == seconds_.end() || *time > to) {
            continue;
        }
        for (; time != seconds_.end() && *time <= to && out.size() < limit; ++time) {
            // One line for each Days entry naming the weekday. The limit is tested here too, as
            // repeated entries could otherwise run past it within one second.
            for (std::uint64_t i = 0; i < days && out.size() < limit; ++i) {
                out.push_back(MissedTime{date, weekdayName(weekday), secondOfDayText(*time)});
            }
        }
    }
}

MissedTimes MissedTimeCounter::between(std::int64_t after, std::int64_t before,
                                       std::size_t limit) const {
    MissedTimes result;
    // The passes at `after` and `before` looked at their own seconds, so both are left out. From
    // 100 to 102 only 101 remains; from 100 to 101, or backwards, last falls below first and
    // nothing is missed.
    const std::int64_t first = after + 1;
    const std::int64_t last = before - 1;
    if (last < first || seconds_.empty()) {
        return result;
    }
    result.total = countUnsilenced(first, last);
    if (result.total == 0) {
        return result;
    }
    // Bounded by both values: a long gap may have a huge total, and a caller's limit may be far
    // above the few times missed.
    result.listed.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, result.total)));
    list(first, last, limit, result.listed);
    return result;
}

MissedTimes missedTimes(const config& conf, std::int64_t after, std::int64_t before,
                        std::size_t limit) {
    return MissedTimeCounter(conf).between(after, before, limit);
}

MissedTimes missedTimes(const HornDays& days, const MissedTimeCounter& counter, std::int64_t after,
                        std::int64_t before, std::size_t limit) {
    if (days.plain()) {
        return counter.between(after, before, limit);
    }
    MissedTimes result;
    const std::int64_t first = after + 1;
    const std::int64_t last = before - 1;
    if (last < first) {
        return result;
    }
    const std::int64_t firstMidnight = localSeconds(dateOfLocalSecond(first));
    // The same bound on dates as in MissedTimeCounter::list. It limits the lines alone; the total
    // below is taken up to `last`.
    const std::int64_t lastLookedAt =
        std::min(last, firstMidnight + kMissedDaysLookedAt * kDay - 1);
    std::vector<HornMoment> listed;
    result.total = days.requestsBetween(first, last);
    if (result.total > 0) {
        listed = earliestHornMoments(days, first, lastLookedAt, limit);
    }
    result.listed.reserve(listed.size());
    for (const HornMoment& moment : listed) {
        // The special date is passed on as a bare pointer, so what it points to must last until
        // the lines are logged.
        result.listed.push_back({moment.date, weekdayName(weekdayOf(moment.date)),
                                 secondOfDayText(moment.second), moment.specialDate});
    }
    return result;
}

// The tests run in order and the first that fits wins, so a system clock set forward is named even
// if the zone's offset or a slow request changed things too.
MissedCause missedCause(const PassClocks& previous, const PassClocks& current,
                        std::chrono::nanoseconds previousRequestsEnd) {
    const std::chrono::nanoseconds wallAdvance = current.wall - previous.wall;
    const std::chrono::nanoseconds steadyAdvance = current.steady - previous.steady;
    // A wall clock that moved 3600 s while the steady one moved 1 s is 3599 s ahead: set forward.
    // A daylight-saving change moves neither apart, so it passes on to the offset test.
    if (wallAdvance - steadyAdvance > kWallAheadBound) {
        return MissedCause::kClockSetForward;
    }
    // The zone's offset from the system clock, before and after, in whole seconds.
    const auto offset = [](const PassClocks& c) {
        // The wall time is floored because the local one has whole seconds; otherwise the fraction
        // of a second would shift the offset from pass to pass. An offset going from 3600 to 7200
        // is a move forward.
        return c.local - std::chrono::floor<std::chrono::seconds>(c.wall).count();
    };
    if (offset(current) > offset(previous)) {
        return MissedCause::kDaylightSaving;
    }
    // The requests began in the second of the previous pass; ending in a later
    // one, they kept the next pass from its second.
    using std::chrono::floor;
    using std::chrono::seconds;
    // With the previous pass at 10.2 s, requests that ended 900 ms later reached 11.1 s, a later
    // second, and are the cause; after 500 ms they ended at 10.7 s, within the same second, and
    // are not.
    if (previousRequestsEnd > std::chrono::nanoseconds::zero() &&
        floor<seconds>(previous.wall + previousRequestsEnd) > floor<seconds>(previous.wall)) {
        return MissedCause::kHornRequestRunning;
    }
    return MissedCause::kHeldUp;
}

void reportMissedTimes(const HornDays& days, const MissedTimeCounter& counter,
                       const ConsoleLogger& log, const PassRecord& previous,
                       const PassRecord& current) {
    const PassClocks before = passClocks(previous);
    const PassClocks after = passClocks(current);
    // Neighbouring seconds have none between them, and a clock that stood still or went back
    // skipped none. Returning here also spares the usual pass any counting.
    if (after.local - before.local <= 1) {
        return;
    }
    const MissedTimes missed =
        missedTimes(days, counter, before.local, after.local, kMissedLinesShown);
    if (missed.total == 0) {
        return;
    }
    logMissed(missed, missedCause(before, after, previous.requestsEnd), log);
}

void reportHornBusy(const DayTimes& today, const LocalTime& now, std::size_t count,
                    const std::string& hornLabel, const ConsoleLogger& log) {
    const std::chrono::year_month_day date = dateOf(now.fields);
    MissedTimes missed;
    missed.total = count;
    // The lines are alike, since all the requests belong to the second of `now`. A count of 12
    // gives 10 lines and a closing line with Count 2.
    for (std::size_t i = 0; i < count && i < kMissedLinesShown; ++i) {
        missed.listed.push_back(
            {date, weekdayName(now.fields.tm_wday), timeOfDayText(now.fields), today.specialDate});
    }
    logMissed(missed, MissedCause::kHornRequestRunning, log, hornLabel);
}

// Compares the two sides second by second: what ran is counted down in `owed`, then the new file's
// times are counted up, and those that rise above zero are missed.
void reportTimesBeforeTaken(const std::vector<RanBetween>& ran, const HornDays& after,
                            const ConsoleLogger& log, std::int64_t first, std::int64_t last) {
    const HornMoments taken = hornMomentsIn(after, first, last, kTakenLateLimit);
    // Requests in each second: those a file that ran sounded count off the new one's.
    std::map<std::int64_t, std::int64_t> owed;
    for (const RanBetween& part : ran) {
        // Cuts the part to the seconds asked about. A part wholly outside them gives a start above
        // its end, which hornMomentsIn must take as empty. `part.days` is dereferenced below, so
        // its null default must have been replaced.
        const std::int64_t from = std::max(part.first, first);
        const std::int64_t to = std::min(part.last, last);
        for (const HornMoment& moment :
             hornMomentsIn(*part.days, from, to, kTakenLateLimit).listed) {
            --owed[localSeconds(moment.date) + moment.second];
        }
    }
    MissedTimes missed;
    for (const HornMoment& moment : taken.listed) {
        // A second not seen before starts at 0. If what ran had one request there and the new file
        // has two, owed goes from -1 to 0, which is skipped, then to 1, which is missed. With two
        // that ran and one new, it stops at -1 and nothing is reported.
        if (++owed[localSeconds(moment.date) + moment.second] <= 0) {
            continue;
        }
        ++missed.total;
        // The total goes on counting past the shown lines, so that logMissed can give the number
        // of the rest.
        if (missed.listed.size() < kMissedLinesShown) {
            missed.listed.push_back({moment.date, weekdayName(weekdayOf(moment.date)),
                                     secondOfDayText(moment.second), moment.specialDate});
        }
    }
    logMissed(missed, MissedCause::kConfigLoading, log);
}

}  // namespace kolvo

// What the calendar does to the timetable: hours the clock skips or repeats
// for daylight saving, and a coming week without any horn.
#include <chrono>
#include <set>

#include "check/findings.hpp"
#include "common/quote.hpp"
#include "schedule/local_zone.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

// Enough dates to reach a 29 February: counted from 1 March 2027, offsets 0 to 365 end on 29
// February 2028.
constexpr int kDaysInTwelveMonths = 366;

// context.silent may hold no function, and calling an empty one would throw, so it is tested
// first. A date is silent when the function returns a value for it.
bool silentOn(const CheckContext& context, const std::chrono::year_month_day& date) {
    return context.silent && context.silent(date).has_value();
}

// Walks the dates from today on and counts, for each horn time, how many instants show that time
// on the local clock. One is the normal case, none means the clock jumps over it, more means the
// clock passes it again.
void findClockChanges(const CheckContext& context, const Timetable& table,
                      std::vector<Finding>& out) {
    // The set drops duplicates and sorts, so a time listed twice gives one finding per date, and
    // the findings of a date run from early to late.
    const std::set<int> times(table.times.begin(), table.times.end());
    const std::chrono::year_month_day today = dateOf(context.zone.at(context.now));
    for (int offset = 0; offset < kDaysInTwelveMonths; ++offset) {
        const std::chrono::year_month_day date = plusDays(today, offset);
        const int weekday = weekdayOf(date);
        // Dates without a horn day, dates whose offset holds steady and silent dates need no look
        // at their times.
        if (table.daysNamed[static_cast<std::size_t>(weekday)] == 0 ||
            steadyOffsetAround(date, context.zone) || silentOn(context, date)) {
            continue;
        }
        const std::string day = weekdayDateText(date);
        for (const int second : times) {
            // Where the clock goes from 02:00 to 03:00, 02:30 has no instant and is skipped; where
            // it goes back from 03:00 to 02:00, 02:30 has two.
            const std::size_t instants = instantsAt(date, second, context.zone).size();
            if (instants == 1) {
                continue;
            }
            const bool skipped = instants == 0;
            out.push_back(
                {Severity::kNotice,
                 std::string(skipped ? "Time falls in an hour the clock skips: "
                                     : "Time falls in an hour the clock repeats: ") +
                     quoted(secondOfDayText(second)),
                 {{"Date", day},
                  {"Effect",
                   std::string(skipped ? "the horn does not sound at this time that day"
                                       : "the horn sounds twice at this time that day")}}});
        }
    }
}

// The order of the tests matters: each reason assumes that the ones above it are ruled out. Once
// times has an entry that can match and days is not empty, a table that still does not sound can
// only be blamed on days.
std::string whyNoHorn(const config& conf, const Timetable& table) {
    if (conf.Times.empty()) {
        return "times is empty";
    }
    if (table.times.empty()) {
        return "no entry of times can match";
    }
    if (conf.Days.empty()) {
        return "days is empty";
    }
    if (!table.sounds()) {
        return "no entry of days can match";
    }
    return "none of its horn times occurs on the clock";
}

// The limit is seven days to the second, which ends on an eighth calendar date, hence kDaysInWeek
// + 1. Asked on Wednesday at 10:00, a horn next Wednesday at 09:00 still counts and one at 11:00
// does not.
bool hornWithinWeek(const CheckContext& context, const Timetable& table, const SilentDate& silent) {
    const std::vector<PlannedHorn> next =
        planHorns(table, context.zone, {context.now, 1, kDaysInWeek + 1, silent}).horns;
    return !next.empty() && next.front().at <= context.now + kDaysInWeek * kSecondsPerDay;
}

void findWeekWithoutHorn(const CheckContext& context, const Timetable& table,
                         std::vector<Finding>& out) {
    if (hornWithinWeek(context, table, context.silent)) {
        return;
    }
    const std::string message = "The horn does not sound in the next seven days";
    // Planning again without the silent dates separates the causes: if a horn turns up now,
    // silence alone held it back, which is a notice and not an error.
    if (context.silent && hornWithinWeek(context, table, {})) {
        out.push_back({Severity::kNotice,
                       message,
                       {{"Why", std::string("every date with a horn time is silent")}}});
        return;
    }
    out.push_back({Severity::kError, message, {{"Why", whyNoHorn(context.conf, table)}}});
}

}  // namespace

void findCalendarProblems(const CheckContext& context, std::vector<Finding>& out) {
    const Timetable table = timetableOf(context.conf);
    findClockChanges(context, table, out);
    findWeekWithoutHorn(context, table, out);
}

}  // namespace kolvo

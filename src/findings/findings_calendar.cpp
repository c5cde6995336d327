// What the calendar does to the timetable: hours the clock skips or repeats
// for daylight saving, and a coming week without any horn (an error only when
// no horn lies ahead in the coming year either).
#include <chrono>
#include <ctime>
#include <optional>
#include <set>

#include "common/quote.hpp"
#include "findings/findings.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/local_zone.hpp"
#include "schedule/plan.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

void findClockChanges(const CheckContext& context, std::vector<Finding>& out) {
    const std::chrono::year_month_day today = dateOf(context.zone.at(context.now));
    for (int offset = 0; offset < kDaysInYearAhead; ++offset) {
        const std::chrono::year_month_day date = plusDays(today, offset);
        const DayTimes dayTimes = context.days.on(date);
        if (dayTimes.seconds.empty() || steadyOffsetAround(date, context.zone)) {
            continue;
        }
        // The date's own times (a special day's), each once.
        const std::set<int> times(dayTimes.seconds.begin(), dayTimes.seconds.end());
        const std::string day = weekdayDateText(date);
        for (const int second : times) {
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

bool hornWithinWeek(const CheckContext& context, const HornDays& days) {
    const std::vector<PlannedHorn> next =
        planHorns(days, context.zone, {context.now, 1, kDaysInWeek + 1}).horns;
    return !next.empty() && next.front().at <= context.now + kDaysInWeek * kSecondsPerDay;
}

void findWeekWithoutHorn(const CheckContext& context, const Timetable& table,
                         std::vector<Finding>& out) {
    // Special days with times of their own count as horn days.
    if (hornWithinWeek(context, context.days)) {
        return;
    }
    const std::string message = "The horn does not sound in the next seven days";
    if (hornWithinWeek(context, HornDays(table))) {
        out.push_back({Severity::kNotice,
                       message,
                       {{"Why", std::string("every date with a horn time is silent")}}});
        return;
    }
    // Only special days have horn times: the first of them lies ahead, past the week.
    if (const std::optional<std::int64_t> next =
            nextHornInComingYear(context.days, context.zone, context.now)) {
        const std::tm at = context.zone.at(*next);
        out.push_back({Severity::kNotice,
                       message,
                       {{"Why", std::string("only special days have horn times")},
                        {"Next horn", weekdayDateText(dateOf(at)) + " " + timeOfDayText(at)}}});
        return;
    }
    out.push_back({Severity::kError, message, {{"Why", whyNoHorn(context.conf, table)}}});
}

}  // namespace

void findCalendarProblems(const CheckContext& context, std::vector<Finding>& out) {
    findClockChanges(context, out);
    findWeekWithoutHorn(context, timetableOf(context.conf), out);
}

}  // namespace kolvo

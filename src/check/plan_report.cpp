/*
 * Turns a computed plan into console lines. logPlan merges the planned horns and the silenced
 * dates, both earliest first, into one list of rows; logWeekSummary condenses the timetable and
 * the same plan into one statement about the week. Both measure waiting times from `now`, so it
 * has to be the `now` the plan was computed with.
 */
#include "check/plan_report.hpp"

#include <string>

#include "app/schedule.hpp"

namespace kolvo {
namespace {

constexpr std::int64_t kDaysInWeek = 7;

// The longest weekday name: the dates stand in one column.
constexpr std::size_t kWeekdayColumn = 9;

// "Thursday  2026-12-24"
std::string dayText(const CivilDate& date) {
    std::string day(weekdayName(date.weekday()));
    // Pads "Thursday" (8 letters) with one blank; "Wednesday" fills the 9 exactly.
    day.resize(kWeekdayColumn, ' ');
    return day + " " + date.text();
}

LogArgument planRow(const PlannedHorn& horn, std::int64_t now) {
    std::string when = secondOfDayText(horn.secondOfDay) + " (" + untilText(horn.at - now) + ")";
    if (horn.requests > 1) {
        when += ", " + std::to_string(horn.requests) + " requests";
    }
    if (horn.repeatedHour) {
        when += ", hour repeated";
    }
    return {dayText(horn.date), when};
}

LogArgument silencedRow(const SilencedDate& silenced) {
    return {dayText(silenced.date), "silent (" + silenced.cause + ")"};
}

}  // namespace

void logPlan(const ConsoleLogger& log, const Plan& plan, std::int64_t now) {
    if (plan.horns.empty() && plan.silenced.empty()) {
        return;
    }
    std::vector<LogArgument> rows;
    rows.reserve(plan.horns.size() + plan.silenced.size());
    auto silenced = plan.silenced.begin();
    for (const PlannedHorn& horn : plan.horns) {
        // One pass is enough because both lists are sorted. With horns on 12-16 and 12-28 and a
        // silenced 12-24, the first horn finds nothing earlier, and the second lets 12-24 go in
        // before it.
        for (; silenced != plan.silenced.end() && silenced->date < horn.date; ++silenced) {
            rows.push_back(silencedRow(*silenced));
        }
        rows.push_back(planRow(horn, now));
    }
    // What is left lies after the last horn, or is the whole list when no horn was found.
    for (; silenced != plan.silenced.end(); ++silenced) {
        rows.push_back(silencedRow(*silenced));
    }
    log.info("Next horn times", rows);
}

void logWeekSummary(const ConsoleLogger& log, const Timetable& table, const Plan& plan,
                    std::int64_t now) {
    const std::int64_t requests = table.requestsPerWeek();
    if (requests == 0) {
        log.info("The horn never sounds");
        return;
    }
    const std::string week =
        requests == 1 ? "once a week" : std::to_string(requests) + " times a week";
    if (plan.horns.empty() && !plan.silenced.empty() && plan.lookedUntil) {
        // Holidays silence every date the plan looked at: the ordinary week
        // is not what the coming weeks hold.
        log.info("The horn does not sound in the coming weeks",
                 {{"Why",
                   "every date with a horn time up to " + plan.lookedUntil->text() + " is silent"},
                  {"Ordinary week", "the horn sounds " + week}});
        return;
    }
    // Exactly seven days still gets the plain line. Without a silenced date the wait is not put
    // down to holidays, however long it is.
    if (!plan.horns.empty() && !plan.silenced.empty() &&
        plan.horns.front().at - now > kDaysInWeek * kSecondsPerDay) {
        log.info("The horn sounds " + week + " from " + plan.horns.front().date.text() + " on");
        return;
    }
    log.info("The horn sounds " + week);
}

}  // namespace kolvo

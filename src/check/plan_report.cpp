#include "check/plan_report.hpp"

#include <string>

#include "app/schedule.hpp"

namespace kolvo {
namespace {

// The longest weekday name: the dates stand in one column.
constexpr std::size_t kWeekdayColumn = 9;

// "Thursday  2026-12-24"
std::string dayText(const CivilDate& date) {
    std::string day(weekdayName(date.weekday()));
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
        for (; silenced != plan.silenced.end() && silenced->date < horn.date; ++silenced) {
            rows.push_back(silencedRow(*silenced));
        }
        rows.push_back(planRow(horn, now));
    }
    for (; silenced != plan.silenced.end(); ++silenced) {
        rows.push_back(silencedRow(*silenced));
    }
    log.info("Next horn times", rows);
}

void logWeekSummary(const ConsoleLogger& log, const Timetable& table) {
    const int requests = table.requestsPerWeek();
    if (requests == 0) {
        log.info("The horn never sounds");
    } else if (requests == 1) {
        log.info("The horn sounds once a week");
    } else {
        log.info("The horn sounds " + std::to_string(requests) + " times a week");
    }
}

}  // namespace kolvo

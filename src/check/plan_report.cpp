#include "check/plan_report.hpp"

#include <string>

#include "app/schedule.hpp"

namespace kolvo {
namespace {

// The longest weekday name: the dates stand in one column.
constexpr std::size_t kWeekdayColumn = 9;

LogArgument planRow(const PlannedHorn& horn, std::int64_t now) {
    std::string day(weekdayName(horn.date.weekday()));
    day.resize(kWeekdayColumn, ' ');
    std::string when = secondOfDayText(horn.secondOfDay) + " (" + untilText(horn.at - now) + ")";
    if (horn.requests > 1) {
        when += ", " + std::to_string(horn.requests) + " requests";
    }
    if (horn.repeatedHour) {
        when += ", hour repeated";
    }
    return {day + " " + horn.date.text(), when};
}

}  // namespace

void logPlan(const ConsoleLogger& log, const std::vector<PlannedHorn>& plan, std::int64_t now) {
    if (plan.empty()) {
        return;
    }
    std::vector<LogArgument> rows;
    rows.reserve(plan.size());
    for (const PlannedHorn& horn : plan) {
        rows.push_back(planRow(horn, now));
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

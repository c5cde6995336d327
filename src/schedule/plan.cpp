#include "schedule/plan.hpp"

#include <algorithm>
#include <string>

#include "schedule/calendar.hpp"

namespace kolvo {
namespace {

// The longest weekday name: the dates stand in one column.
constexpr std::size_t kWeekdayColumn = 9;

LogArgument planRow(const PlannedHorn& horn, std::int64_t now) {
    std::string when = secondOfDayText(horn.secondOfDay) + " (" + untilText(horn.at - now) + ")";
    if (horn.requests > 1) {
        when += ", " + std::to_string(horn.requests) + " requests";
    }
    if (horn.repeatedHour) {
        when += ", hour repeated";
    }
    if (horn.special) {
        when += ", special";
    }
    return {weekdayDateText(horn.date, kWeekdayColumn), when};
}

LogArgument silencedRow(const SilencedDate& silenced) {
    return {weekdayDateText(silenced.date, kWeekdayColumn), "silent (" + silenced.cause + ")"};
}

// The horns of `seconds` (ascending, repeats kept) on `date` after `now`.
std::vector<PlannedHorn> hornsOn(const std::chrono::year_month_day& date,
                                 const std::vector<int>& seconds, const LocalZone& zone,
                                 std::int64_t repeats, std::int64_t now, bool special) {
    std::vector<PlannedHorn> horns;
    for (auto it = seconds.begin(); it != seconds.end();) {
        const int second = *it;
        const auto next = std::upper_bound(it, seconds.end(), second);
        const std::int64_t requests = (next - it) * repeats;
        it = next;
        const std::vector<std::int64_t> instants = instantsAt(date, second, zone);
        for (const std::int64_t at : instants) {
            if (at > now) {
                horns.push_back({at, date, second, requests, instants.size() > 1, special});
            }
        }
    }
    return horns;
}

// Whether any of `seconds` (ascending) falls on `date` at an instant after
// `now`; stops at the first (the first time of a date after today, as a rule).
bool hornAfter(const std::chrono::year_month_day& date, const std::vector<int>& seconds,
               const LocalZone& zone, std::int64_t now) {
    for (auto it = seconds.begin(); it != seconds.end();
         it = std::upper_bound(it, seconds.end(), *it)) {
        for (const std::int64_t at : instantsAt(date, *it, zone)) {
            if (at > now) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

Plan planHorns(const Timetable& table, const LocalZone& zone, const PlanRequest& request) {
    return planHorns(HornDays(table), zone, request);
}

Plan planHorns(const HornDays& days, const LocalZone& zone, const PlanRequest& request) {
    Plan result;
    std::vector<PlannedHorn>& plan = result.horns;
    std::vector<SilencedDate>& silenced = result.silenced;
    if (request.count == 0 || !days.canSound()) {
        return result;
    }
    const std::chrono::year_month_day today = dateOf(zone.at(request.now));
    // A horn planned since the last silenced date starts a new run of them.
    bool hornSinceSilence = false;
    // One day more than needed: around a change of offset a later date can
    // hold an earlier instant.
    int daysAfterFull = 0;
    for (int offset = 0; offset < request.days && daysAfterFull < 2; ++offset) {
        const std::chrono::year_month_day date = plusDays(today, offset);
        result.lookedUntil = date;
        const DayTimes times = days.on(date);
        // A silent date counts when it silences a horn: the times it would have
        // had. It costs no more than finding one of them still to come, so
        // holidays silencing years of dates leave the plan as quick as none.
        if (times.seconds.empty()) {
            std::string cause = times.cause();
            if (cause.empty() || !hornAfter(date, times.silenced, zone, request.now)) {
                continue;
            }
            if (hornSinceSilence || silenced.empty() || silenced.back().cause != cause) {
                silenced.push_back({date, std::move(cause)});
            }
            hornSinceSilence = false;
            continue;
        }
        const std::vector<PlannedHorn> horns = hornsOn(
            date, times.seconds, zone, times.repeats, request.now, times.rule == DayRule::kSpecial);
        if (horns.empty()) {
            continue;
        }
        plan.insert(plan.end(), horns.begin(), horns.end());
        hornSinceSilence = true;
        if (plan.size() >= request.count) {
            ++daysAfterFull;
        }
    }
    std::sort(plan.begin(), plan.end(),
              [](const PlannedHorn& a, const PlannedHorn& b) { return a.at < b.at; });
    if (plan.size() >= request.count) {
        plan.resize(request.count);
        const std::chrono::year_month_day last = plan.back().date;
        std::erase_if(silenced, [&last](const SilencedDate& s) { return last < s.date; });
    } else if (silenced.size() > request.count) {
        silenced.resize(request.count);
    }
    return result;
}

std::optional<std::int64_t> nextHornInComingYear(const HornDays& days, const LocalZone& zone,
                                                 std::int64_t now) {
    PlanRequest request;
    request.now = now;
    request.count = 1;
    request.days = kDaysInYearAhead + 1;
    const Plan plan = planHorns(days, zone, request);
    if (plan.horns.empty() || plan.horns.front().at > now + kDaysInYearAhead * kSecondsPerDay) {
        return std::nullopt;
    }
    return plan.horns.front().at;
}

std::string untilText(std::int64_t seconds) {
    if (seconds < 60) {
        return "in " + std::to_string(std::max<std::int64_t>(seconds, 0)) + " s";
    }
    const std::int64_t days = seconds / kSecondsPerDay;
    const std::int64_t hours = seconds % kSecondsPerDay / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    std::string text = "in";
    if (days > 0) {
        text += " " + std::to_string(days) + " d";
    }
    if (hours > 0) {
        text += " " + std::to_string(hours) + " h";
    }
    if (minutes > 0) {
        text += " " + std::to_string(minutes) + " min";
    }
    return text;
}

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

void logWeekSummary(const ConsoleLogger& log, const Timetable& table, const Plan& plan,
                    std::int64_t now) {
    const std::int64_t requests = table.requestsPerWeek();
    if (requests == 0) {
        // Special days with times of their own sound where the ordinary week cannot.
        log.info(plan.horns.empty() ? "The horn never sounds"
                                    : "The horn sounds on special days only");
        return;
    }
    const std::string week =
        requests == 1 ? "once a week" : std::to_string(requests) + " times a week";
    if (plan.horns.empty() && !plan.silenced.empty() && plan.lookedUntil) {
        // Silent dates fill every date the plan looked at: the ordinary week
        // is not what the coming weeks hold.
        log.info("The horn does not sound in the coming weeks",
                 {{"Why", "every date with a horn time up to " + isoDateText(*plan.lookedUntil) +
                              " is silent"},
                  {"Ordinary week", "the horn sounds " + week}});
        return;
    }
    if (!plan.horns.empty() && !plan.silenced.empty() &&
        plan.horns.front().at - now > kDaysInWeek * kSecondsPerDay) {
        log.info("The horn sounds " + week + " from " + isoDateText(plan.horns.front().date) +
                 " on");
        return;
    }
    log.info("The horn sounds " + week);
}

}  // namespace kolvo

/*
 * Works out when the horn sounds next and keeps a service manager's status text in step with that.
 * The configured days and times are reduced once to weekday flags and sorted seconds of the day,
 * which a search then walks date by date from the current local second. Each answer pairs a text
 * with the local second until which it holds, so the search is repeated only once that second is
 * reached.
 */
#include "app/next_horn.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/missed_times.hpp"
#include "config/holidays.hpp"

namespace kolvo {
namespace {

constexpr std::int64_t kDay = 86'400;

// Rounds down, also below zero: second -1 belongs to day -1, where plain division would give day
// 0.
std::int64_t dayOf(std::int64_t localSecond) {
    return localSecond / kDay - (localSecond % kDay < 0 ? 1 : 0);
}

// The second of the day of a `times` entry that the schedule can match: exactly
// what timeOfDayText writes.
std::optional<std::int64_t> secondOfDay(const std::string& entry) {
    std::tm fields{};
    char rest = 0;
    // The trailing %c makes a fourth conversion succeed when anything follows the seconds, so only
    // a count of exactly 3 passes.
    if (std::sscanf(entry.c_str(), "%2d:%2d:%2d%c", &fields.tm_hour, &fields.tm_min, &fields.tm_sec,
                    &rest) != 3 ||
        fields.tm_hour > 23 || fields.tm_min > 59 || fields.tm_sec > 59 ||
        timeOfDayText(fields) != entry) {
        return std::nullopt;
    }
    return fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

}  // namespace

NextHorn::NextHorn(const config& conf) : holidays_(conf), weekdays_(7, false) {
    for (int wday = 0; wday < 7; ++wday) {
        weekdays_[static_cast<std::size_t>(wday)] =
            std::find(conf.Days.begin(), conf.Days.end(), weekdayName(wday)) != conf.Days.end();
    }
    for (const std::string& entry : conf.Times) {
        if (const auto second = secondOfDay(entry)) {
            times_.push_back(*second);
        }
    }
    // The search in after() needs ascending order; a time listed twice does no harm.
    std::sort(times_.begin(), times_.end());
}

HornStatus NextHorn::after(std::int64_t now) const {
    const std::int64_t today = dayOf(now);
    if (times_.empty() || std::find(weekdays_.begin(), weekdays_.end(), true) == weekdays_.end()) {
        return {"No horn can sound: days and times name no weekday and time of day that can match",
                INT64_MAX};
    }
    for (std::int64_t day = today; day < today + kNextHornDays; ++day) {
        const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
        const unsigned wday = std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding();
        // Strictly later than now: at 08:00:00 (28800) with times 28800 and 43200, today's next is
        // 43200.
        const auto first = day == today
                               ? std::upper_bound(times_.begin(), times_.end(), now - day * kDay)
                               : times_.begin();
        if (!weekdays_[wday] || first == times_.end() || holidays_.holidayOn(date) != nullptr) {
            continue;
        }
        std::tm fields{};
        fields.tm_hour = static_cast<int>(*first / 3600);
        fields.tm_min = static_cast<int>(*first / 60 % 60);
        fields.tm_sec = static_cast<int>(*first % 60);
        return {"Next horn: " + std::string(weekdayName(static_cast<int>(wday))) + " " +
                    isoDateText(date) + " " + timeOfDayText(fields),
                day * kDay + *first};
    }
    // Looked at again when the date changes: a holiday range may end.
    return {"No horn in the coming year: holidays cover every day it would sound",
            (today + 1) * kDay};
}

HornStatusHooks::HornStatusHooks(const config& conf, ServiceHooks& manager, ScheduleClock& clock)
    : next_(conf), manager_(manager), clock_(clock) {}

std::string HornStatusHooks::statusNow() {
    shown_ = next_.after(localSeconds(clock_.now().fields));
    return shown_.text;
}

void HornStatusHooks::passDone() {
    manager_.passDone();
    const std::int64_t now = localSeconds(clock_.now().fields);
    // An empty text means no status has been worked out yet.
    if (now < shown_.until && !shown_.text.empty()) {
        return;
    }
    HornStatus next = next_.after(now);
    if (next.text != shown_.text) {
        manager_.status(next.text);
    }
    // Stored even when the text is unchanged, because its expiry may have moved on by a day.
    shown_ = std::move(next);
}

}  // namespace kolvo

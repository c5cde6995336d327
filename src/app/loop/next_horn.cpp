/*
 * Finds the next horn time after a given local second and tells the service manager when the
 * answer changes. The search walks the dates from today on and returns a text with the second at
 * which it expires. The hooks keep the last answer, so a pass before that second needs no new
 * search.
 */
#include "app/loop/next_horn.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "schedule/calendar.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {

NextHorn::NextHorn(const config& conf) : days_(std::make_shared<const HornDays>(conf)) {}

NextHorn::NextHorn(std::shared_ptr<const HornDays> days) : days_(std::move(days)) {}

HornStatus NextHorn::after(std::int64_t now) const {
    if (!days_->canSound()) {
        return {"No horn can sound: days and times name no weekday and time of day that can match",
                INT64_MAX};
    }
    const std::chrono::year_month_day today = dateOfLocalSecond(now);
    const std::int64_t nowInDay = now - localSeconds(today);
    for (int ahead = 0; ahead < kNextHornDays; ++ahead) {
        const std::chrono::year_month_day date = plusDays(today, ahead);
        const std::vector<int> times = days_->on(date).seconds;
        // Needs ascending times. With 28800 and 43200 listed and now at 28800, today gives 43200;
        // a later date gives its first time, midnight included.
        const auto first =
            ahead == 0 ? std::upper_bound(times.begin(), times.end(), nowInDay) : times.begin();
        if (first == times.end()) {
            continue;
        }
        return {"Next horn: " + weekdayDateText(date) + " " + secondOfDayText(*first),
                localSeconds(date) + *first};
    }
    // Looked at again when the date changes: a holiday range may end.
    return {"No horn in the coming year: holidays cover every day it would sound",
            localSeconds(plusDays(today, 1))};
}

HornStatusHooks::HornStatusHooks(const config& conf, ServiceHooks& manager, ScheduleClock& clock)
    : next_(conf), manager_(manager), clock_(clock) {}

std::string HornStatusHooks::statusNow() {
    // Kept so that the next pass does not send the same text again.
    shown_ = next_.after(localSeconds(clock_.now().fields));
    return shown_.text;
}

void HornStatusHooks::configChanged(const config& conf, std::shared_ptr<const HornDays> days) {
    next_ = days ? NextHorn(std::move(days)) : NextHorn(conf);
    shown_ = {};  // the next pass tells the new status
}

void HornStatusHooks::passDone() {
    manager_.passDone();
    const std::int64_t now = localSeconds(clock_.now().fields);
    // At the horn's own second the text has expired, and the search moves on to the following
    // horn.
    if (now < shown_.until && !shown_.text.empty()) {
        return;
    }
    HornStatus next = next_.after(now);
    if (next.text != shown_.text) {
        manager_.status(next.text);
    }
    // Stored even when the text is unchanged, because `until` may have moved to the next midnight.
    shown_ = std::move(next);
}

}  // namespace kolvo

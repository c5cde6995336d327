#include "config/holiday_calendar.hpp"

#include <algorithm>
#include <queue>
#include <utility>

namespace kolvo {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

std::int64_t dayNumber(const year_month_day& date) {
    return sys_days{date}.time_since_epoch().count();
}

}  // namespace

HolidayCalendar::YearlyTable HolidayCalendar::noYearlyEntries() {
    YearlyTable table{};
    for (auto& days : table) {
        days.fill(kNone);
    }
    return table;
}

HolidayCalendar::HolidayCalendar(std::vector<Holiday> entries) : entries_(std::move(entries)) {
    // Dated entries by first day; yearly ones straight into their table.
    std::vector<std::uint32_t> dated;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const Holiday& entry = entries_[i];
        if (entry.form == HolidayForm::kYearly) {
            std::uint32_t& slot = yearly_[static_cast<unsigned>(entry.first.month())]
                                         [static_cast<unsigned>(entry.first.day())];
            slot = std::min(slot, i);
        } else {
            dated.push_back(i);
        }
    }
    const auto firstOf = [&](std::uint32_t i) { return dayNumber(entries_[i].first); };
    const auto lastOf = [&](std::uint32_t i) { return dayNumber(entries_[i].last); };
    std::stable_sort(dated.begin(), dated.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return firstOf(a) < firstOf(b); });

    // The days where the set of covering entries can change.
    std::vector<std::int64_t> bounds;
    bounds.reserve(dated.size() * 2);
    for (const std::uint32_t i : dated) {
        bounds.push_back(firstOf(i));
        bounds.push_back(lastOf(i) + 1);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    // Sweep the bounds with the entries in force, the first in file order on
    // top; an entry whose range has ended leaves when it comes to the top.
    using InForce = std::pair<std::uint32_t, std::int64_t>;  // entry, its last day
    std::priority_queue<InForce, std::vector<InForce>, std::greater<>> inForce;
    std::size_t next = 0;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        const std::int64_t day = bounds[b];
        for (; next < dated.size() && firstOf(dated[next]) == day; ++next) {
            inForce.emplace(dated[next], lastOf(dated[next]));
        }
        while (!inForce.empty() && inForce.top().second < day) {
            inForce.pop();
        }
        if (inForce.empty()) {
            continue;
        }
        const std::uint32_t entry = inForce.top().first;
        const std::int64_t last = bounds[b + 1] - 1;
        if (!spans_.empty() && spans_.back().entry == entry && spans_.back().last + 1 == day) {
            spans_.back().last = last;
        } else {
            spans_.push_back({day, last, entry});
        }
    }
}

const Holiday* HolidayCalendar::on(const year_month_day& date) const {
    const std::uint32_t found = entryOn(date);
    return found == kNone ? nullptr : &entries_[found];
}

std::uint32_t HolidayCalendar::entryOn(const year_month_day& date) const {
    if (entries_.empty() || !date.ok()) {
        return kNone;
    }
    const std::uint32_t yearly =
        yearlyEntry(static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    const Span* span = spanOn(dayNumber(date));
    return span ? std::min(yearly, span->entry) : yearly;
}

const HolidayCalendar::Span* HolidayCalendar::spanOn(std::int64_t day) const {
    // The last span that starts on or before the day.
    const auto after = std::upper_bound(spans_.begin(), spans_.end(), day,
                                        [](std::int64_t d, const Span& s) { return d < s.first; });
    return after != spans_.begin() && std::prev(after)->last >= day ? &*std::prev(after) : nullptr;
}

std::uint32_t HolidayCalendar::yearlyEntry(unsigned month, unsigned day) const {
    return month < yearly_.size() && day < yearly_[month].size() ? yearly_[month][day] : kNone;
}

}  // namespace kolvo

#include "schedule/horn_days.hpp"

#include <algorithm>

#include "schedule/calendar.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

constexpr int kDaysInYearAhead = 366;

}  // namespace

std::size_t DayTimes::requestsAt(int secondOfDay) const {
    const auto [first, last] = std::equal_range(seconds.begin(), seconds.end(), secondOfDay);
    return static_cast<std::size_t>(last - first);
}

std::string DayTimes::cause() const {
    if (holiday) {
        return "holiday " + holiday->text;
    }
    if (specialDate) {
        return "special " + specialDate->text;
    }
    return {};
}

HornDays::HornDays(const config& conf) : HornDays(timetableOf(conf)) {
    holidays_ = HolidayCalendar(holidaysOf(conf));
    special_ = specialDaysOf(conf);
}

HornDays::HornDays(const Timetable& table) {
    std::vector<int> times = table.times;
    std::sort(times.begin(), times.end());
    for (std::size_t weekday = 0; weekday < weekdayTimes_.size(); ++weekday) {
        // Each time once for every `days` entry that names the weekday.
        for (int named = 0; named < table.daysNamed[weekday]; ++named) {
            weekdayTimes_[weekday].insert(weekdayTimes_[weekday].end(), times.begin(), times.end());
        }
        std::sort(weekdayTimes_[weekday].begin(), weekdayTimes_[weekday].end());
    }
}

DayTimes HornDays::on(const std::chrono::year_month_day& date) const {
    DayTimes day;
    if (const std::optional<SpecialMatch> match = specialDayOn(special_, date)) {
        day.rule = DayRule::kSpecial;
        day.special = match->day;
        day.specialDate = match->date;
        day.seconds = match->day->seconds;
        std::sort(day.seconds.begin(), day.seconds.end());
    } else {
        day.seconds = weekdayTimes_[static_cast<std::size_t>(weekdayOf(date))];
    }
    if (day.rule == DayRule::kSpecial && day.seconds.empty()) {
        day.silenced = weekdayTimes_[static_cast<std::size_t>(weekdayOf(date))];
    }
    // A holiday wins over everything else.
    if (const Holiday* holiday = holidays_.on(date)) {
        day = DayTimes{DayRule::kHoliday, {}, std::move(day.seconds), holiday};
    }
    return day;
}

bool HornDays::canSound() const {
    return std::any_of(weekdayTimes_.begin(), weekdayTimes_.end(),
                       [](const std::vector<int>& times) { return !times.empty(); }) ||
           std::any_of(special_.begin(), special_.end(),
                       [](const SpecialDay& day) { return !day.seconds.empty(); });
}

bool HornDays::soundsWithin(const std::chrono::year_month_day& first, int count) const {
    for (int i = 0; i < count; ++i) {
        if (!on(plusDays(first, i)).seconds.empty()) {
            return true;
        }
    }
    return false;
}

HornMoments hornMomentsIn(const HornDays& days, std::int64_t first, std::int64_t last,
                          std::size_t limit, const SilentDate& silent) {
    HornMoments moments;
    if (last < first) {
        return moments;
    }
    const std::chrono::sys_days lastDate{dateOfLocalSecond(last)};
    for (std::chrono::sys_days day{dateOfLocalSecond(first)}; day <= lastDate;
         day += std::chrono::days{1}) {
        const std::chrono::year_month_day date{day};
        if (silent && silent(date)) {
            continue;
        }
        const DayTimes times = days.on(date);
        const std::int64_t midnight = localSeconds(date);
        for (const int second : times.seconds) {
            const std::int64_t moment = midnight + second;
            if (moment < first || moment > last) {
                continue;
            }
            ++moments.total;
            if (moments.listed.size() < limit) {
                moments.listed.push_back({date, second, times.specialDate});
            }
        }
    }
    return moments;
}

bool hornSoundsInComingYear(const config& conf, const std::chrono::year_month_day& today) {
    return HornDays(conf).soundsWithin(today, kDaysInYearAhead);
}

}  // namespace kolvo

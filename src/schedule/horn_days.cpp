#include "schedule/horn_days.hpp"

#include <algorithm>

#include "schedule/calendar.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {

std::size_t DayTimes::requestsAt(int secondOfDay) const {
    const auto [first, last] = std::equal_range(seconds.begin(), seconds.end(), secondOfDay);
    return static_cast<std::size_t>(last - first) * static_cast<std::size_t>(repeats);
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

HornDays::HornDays(const Timetable& table) : times_(table.times), daysNamed_(table.daysNamed) {
    std::sort(times_.begin(), times_.end());
}

DayTimes HornDays::on(const std::chrono::year_month_day& date) const {
    DayTimes day;
    const int named = daysNamed_[static_cast<std::size_t>(weekdayOf(date))];
    // Each time of `times` once for every `days` entry that names the weekday.
    const auto timetable = [&](std::vector<int>& out) {
        if (named > 0) {
            out = times_;
            day.repeats = named;
        }
    };
    if (const std::optional<SpecialMatch> match = specialDayOn(special_, date)) {
        day.rule = DayRule::kSpecial;
        day.special = match->day;
        day.specialDate = match->date;
        day.seconds = match->day->seconds;
        std::sort(day.seconds.begin(), day.seconds.end());
        if (day.seconds.empty()) {
            timetable(day.silenced);
        }
    } else {
        timetable(day.seconds);
    }
    // A holiday wins over everything else.
    if (const Holiday* holiday = holidays_.on(date)) {
        const std::int64_t repeats = day.repeats;
        day = DayTimes{DayRule::kHoliday, {}, std::move(day.seconds), holiday};
        day.repeats = repeats;
    }
    return day;
}

bool HornDays::canSound() const {
    return (!times_.empty() && std::any_of(daysNamed_.begin(), daysNamed_.end(),
                                           [](int named) { return named > 0; })) ||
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
            moments.total += static_cast<std::uint64_t>(times.repeats);
            for (std::int64_t i = 0; i < times.repeats && moments.listed.size() < limit; ++i) {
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

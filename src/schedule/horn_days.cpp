#include "schedule/horn_days.hpp"

#include <algorithm>

#include "common/clock_time.hpp"

namespace kolvo {
namespace {

constexpr int kDaysInYearAhead = 366;
constexpr std::int64_t kSecondsInDay = 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

std::optional<unsigned> weekdayNamed(const std::string& text) {
    static constexpr std::array<std::string_view, 7> names = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (unsigned day = 0; day < names.size(); ++day) {
        if (text == names[day]) {
            return day;
        }
    }
    return std::nullopt;
}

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

HornDays::HornDays(const config& conf)
    : holidays_(conf.Holidays ? parseHolidays(*conf.Holidays).entries : std::vector<Holiday>{}),
      special_(specialDaysOf(conf)) {
    for (const std::string& day : conf.Days) {
        const std::optional<unsigned> weekday = weekdayNamed(day);
        if (!weekday) {
            continue;
        }
        std::vector<int>& times = weekdayTimes_[*weekday];
        for (const std::string& time : conf.Times) {
            if (const std::optional<int> second = clockTimeSeconds(time)) {
                times.push_back(*second);
            }
        }
    }
    for (std::vector<int>& times : weekdayTimes_) {
        std::sort(times.begin(), times.end());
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
        const std::chrono::weekday weekday{std::chrono::sys_days{date}};
        day.seconds = weekdayTimes_[weekday.c_encoding()];
    }
    if (day.rule == DayRule::kSpecial && day.seconds.empty()) {
        const std::chrono::weekday weekday{std::chrono::sys_days{date}};
        day.silenced = weekdayTimes_[weekday.c_encoding()];
    }
    // A holiday wins over everything else.
    if (const Holiday* holiday = holidayOn(holidays_, date)) {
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
    const std::chrono::sys_days start{first};
    for (int i = 0; i < count; ++i) {
        if (!on(std::chrono::year_month_day{start + std::chrono::days{i}}).seconds.empty()) {
            return true;
        }
    }
    return false;
}

HornMoments hornMomentsIn(const HornDays& days, std::int64_t first, std::int64_t last,
                          std::size_t limit) {
    HornMoments moments;
    if (last < first) {
        return moments;
    }
    const std::int64_t firstDay = floorDiv(first, kSecondsInDay);
    const std::int64_t lastDay = floorDiv(last, kSecondsInDay);
    for (std::int64_t day = firstDay; day <= lastDay; ++day) {
        const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
        const DayTimes times = days.on(date);
        const std::int64_t midnight = day * kSecondsInDay;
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

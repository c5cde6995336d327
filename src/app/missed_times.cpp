#include "app/missed_times.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "config/holidays.hpp"

namespace kolvo {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDay = 86'400;

// How far the system clock may run ahead of the steady clock between two
// passes before the gap is put down to the system clock: well above the slew
// of time synchronisation, well below the second it takes to skip a time.
constexpr std::chrono::nanoseconds kWallAheadBound = 500ms;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Sunday 0 .. Saturday 6 of a day counted from 1970-01-01, a Thursday.
int weekdayOfDay(std::int64_t day) {
    const std::int64_t r = (day + 4) % 7;
    return static_cast<int>(r < 0 ? r + 7 : r);
}

// The weekday a Days entry names, when it names one exactly.
std::optional<int> weekdayOfEntry(const std::string& entry) {
    for (std::size_t i = 0; i < kWeekdayNames.size(); ++i) {
        if (entry == kWeekdayNames[i]) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// The second of the day a Times entry names, when it is exactly HH:MM:SS as
// the schedule writes the time of day (the only form that can ever match).
std::optional<std::int64_t> secondOfEntry(const std::string& entry) {
    if (entry.size() != 8 || entry[2] != ':' || entry[5] != ':') {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at, int limit) -> std::optional<int> {
        const char tens = entry[at];
        const char ones = entry[at + 1];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9') {
            return std::nullopt;
        }
        const int value = (tens - '0') * 10 + (ones - '0');
        return value < limit ? std::optional<int>(value) : std::nullopt;
    };
    const auto h = field(0, 24);
    const auto m = field(3, 60);
    const auto s = field(6, 60);
    if (!h || !m || !s) {
        return std::nullopt;
    }
    return *h * 3600LL + *m * 60LL + *s;
}

std::chrono::year_month_day dateOfDay(std::int64_t day) {
    return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{day}}};
}

// How many days from `first` to `last` (both included) fall on `weekday`.
std::int64_t weekdaysIn(std::int64_t first, std::int64_t last, int weekday) {
    if (last < first) {
        return 0;
    }
    const std::int64_t anchor = (weekday + 3) % 7;  // a day that is such a weekday
    return floorDiv(last - anchor, 7) - floorDiv(first - 1 - anchor, 7);
}

// a * b, or the largest count when that does not fit.
std::uint64_t product(std::uint64_t a, std::uint64_t b, bool& overflow) {
    std::uint64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        overflow = true;
        return UINT64_MAX;
    }
    return result;
}

std::uint64_t sum(std::uint64_t a, std::uint64_t b, bool& overflow) {
    std::uint64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        overflow = true;
        return UINT64_MAX;
    }
    return result;
}

// HH:MM:SS of a second of the day.
std::string timeText(std::int32_t second) {
    std::string text = "00:00:00";
    const auto put = [&](std::size_t at, std::int32_t value) {
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    put(0, second / 3600);
    put(3, second / 60 % 60);
    put(6, second % 60);
    return text;
}

}  // namespace

MissedTimeCounter::MissedTimeCounter(const config& conf) {
    for (const std::string& time : conf.Times) {
        if (const auto second = secondOfEntry(time)) {
            seconds_.push_back(static_cast<std::int32_t>(*second));
        }
    }
    std::sort(seconds_.begin(), seconds_.end());
    for (const std::string& day : conf.Days) {
        if (const auto weekday = weekdayOfEntry(day)) {
            ++daysNamed_[static_cast<std::size_t>(*weekday)];
        }
    }
}

std::uint64_t MissedTimeCounter::pairsOn(std::int64_t day, std::int64_t from,
                                         std::int64_t to) const {
    const std::uint64_t days = daysNamed_[static_cast<std::size_t>(weekdayOfDay(day))];
    if (days == 0) {
        return 0;
    }
    const auto begin = std::lower_bound(seconds_.begin(), seconds_.end(), from);
    const auto end = std::upper_bound(begin, seconds_.end(), to);
    return days * static_cast<std::uint64_t>(end - begin);
}

// The first and the last day whole or in part, the whole days between in
// closed form: six multiplications per weekday, whatever the gap.
std::uint64_t MissedTimeCounter::countUnsilenced(std::int64_t first, std::int64_t last) const {
    const std::int64_t firstDay = floorDiv(first, kDay);
    const std::int64_t lastDay = floorDiv(last, kDay);
    if (firstDay == lastDay) {
        return pairsOn(firstDay, first - firstDay * kDay, last - lastDay * kDay);
    }
    bool overflow = false;
    std::uint64_t total = pairsOn(firstDay, first - firstDay * kDay, kDay - 1) +
                          pairsOn(lastDay, 0, last - lastDay * kDay);
    const auto perDay = static_cast<std::uint64_t>(seconds_.size());
    for (int weekday = 0; weekday < 7; ++weekday) {
        const auto days =
            static_cast<std::uint64_t>(weekdaysIn(firstDay + 1, lastDay - 1, weekday));
        const std::uint64_t named = daysNamed_[static_cast<std::size_t>(weekday)];
        total = sum(total, product(product(days, named, overflow), perDay, overflow), overflow);
    }
    return total;
}

// Day by day, skipping silent dates; at most kMissedDaysLookedAt of them.
std::uint64_t MissedTimeCounter::countSilenced(std::int64_t first, std::int64_t last,
                                               const SilentDate& silent, bool& atLeast) const {
    const std::int64_t firstDay = floorDiv(first, kDay);
    std::int64_t lastDay = floorDiv(last, kDay);
    if (lastDay - firstDay >= kMissedDaysLookedAt) {
        lastDay = firstDay + kMissedDaysLookedAt - 1;
        last = lastDay * kDay + kDay - 1;
        atLeast = true;
    }
    std::uint64_t total = 0;
    for (std::int64_t day = firstDay; day <= lastDay; ++day) {
        const std::int64_t from = day == firstDay ? first - day * kDay : 0;
        const std::int64_t to = day == lastDay ? last - day * kDay : kDay - 1;
        const std::uint64_t pairs = pairsOn(day, from, to);
        if (pairs > 0 && !silent(dateOfDay(day))) {
            total += pairs;
        }
    }
    return total;
}

// The earliest pairs in time order. The pairs of one second all read the same
// (the weekday's name, the second's HH:MM:SS), one for each Days entry and
// each Times entry naming them.
void MissedTimeCounter::list(std::int64_t first, std::int64_t last, std::size_t limit,
                             const SilentDate& silent, std::vector<MissedTime>& out) const {
    const std::int64_t firstDay = floorDiv(first, kDay);
    const std::int64_t lastDay = std::min(floorDiv(last, kDay), firstDay + kMissedDaysLookedAt - 1);
    for (std::int64_t day = firstDay; day <= lastDay && out.size() < limit; ++day) {
        const int weekday = weekdayOfDay(day);
        const std::uint64_t days = daysNamed_[static_cast<std::size_t>(weekday)];
        const std::int64_t from = day == firstDay ? first - day * kDay : 0;
        const std::int64_t to = day == lastDay ? last - day * kDay : kDay - 1;
        auto time = std::lower_bound(seconds_.begin(), seconds_.end(), from);
        if (days == 0 || time == seconds_.end() || *time > to) {
            continue;
        }
        const std::chrono::year_month_day date = dateOfDay(day);
        if (silent && silent(date)) {
            continue;
        }
        for (; time != seconds_.end() && *time <= to && out.size() < limit; ++time) {
            for (std::uint64_t i = 0; i < days && out.size() < limit; ++i) {
                out.push_back(MissedTime{date, kWeekdayNames[static_cast<std::size_t>(weekday)],
                                         timeText(*time)});
            }
        }
    }
}

MissedTimes MissedTimeCounter::between(std::int64_t after, std::int64_t before, std::size_t limit,
                                       const SilentDate& silent) const {
    MissedTimes result;
    const std::int64_t first = after + 1;
    const std::int64_t last = before - 1;
    if (last < first || seconds_.empty()) {
        return result;
    }
    result.total =
        silent ? countSilenced(first, last, silent, result.atLeast) : countUnsilenced(first, last);
    if (result.total == 0) {
        return result;
    }
    result.listed.reserve(std::min<std::uint64_t>(limit, result.total));
    list(first, last, limit, silent, result.listed);
    return result;
}

MissedTimes missedTimes(const config& conf, std::int64_t after, std::int64_t before,
                        std::size_t limit, const SilentDate& silent) {
    return MissedTimeCounter(conf).between(after, before, limit, silent);
}

std::string_view missedCauseText(MissedCause cause) {
    switch (cause) {
        case MissedCause::kHornRequestRunning:
            return "a horn request was still running";
        case MissedCause::kDaylightSaving:
            return "the clock moved forward for daylight-saving time";
        case MissedCause::kClockSetForward:
            return "the system clock was set forward or the machine was asleep";
        case MissedCause::kHeldUp:
            break;
    }
    return "the program was held up";
}

std::int64_t localSeconds(const std::tm& fields) {
    using namespace std::chrono;
    const std::int64_t days = sys_days{dateOf(fields)}.time_since_epoch().count();
    return days * kDay + fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

MissedCause missedCause(const PassClocks& previous, const PassClocks& current,
                        std::chrono::nanoseconds previousRequestsEnd) {
    const std::chrono::nanoseconds wallAdvance = current.wall - previous.wall;
    const std::chrono::nanoseconds steadyAdvance = current.steady - previous.steady;
    if (wallAdvance - steadyAdvance > kWallAheadBound) {
        return MissedCause::kClockSetForward;
    }
    // The zone's offset from the system clock, before and after, in whole seconds.
    const auto offset = [](const PassClocks& c) {
        return c.local - std::chrono::floor<std::chrono::seconds>(c.wall).count();
    };
    if (offset(current) > offset(previous)) {
        return MissedCause::kDaylightSaving;
    }
    // The requests began in the second of the previous pass; ending in a later
    // one, they kept the next pass from its second.
    using std::chrono::floor;
    using std::chrono::seconds;
    if (previousRequestsEnd > std::chrono::nanoseconds::zero() &&
        floor<seconds>(previous.wall + previousRequestsEnd) > floor<seconds>(previous.wall)) {
        return MissedCause::kHornRequestRunning;
    }
    return MissedCause::kHeldUp;
}

}  // namespace kolvo

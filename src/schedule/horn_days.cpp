/*
 * Works out what sounds on a date and how many requests fall in a span of time. The constructors
 * sort the times and build the lookups that the const queries read. ruleOn() finds what governs a
 * date; on() expands that into a full account with the silenced times, while viewOn() gives just
 * what sounds. The moment walks go date by date through viewOn(). requestsBetween() does so only
 * for the end days and counts the whole days between from the plain timetable, corrected by
 * datedChange() and yearlyChange().
 */
#include "schedule/horn_days.hpp"

#include <algorithm>

#include "schedule/calendar.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::uint32_t kNone = HolidayCalendar::kNone;

year_month_day dateOfDay(std::int64_t day) {
    return year_month_day{sys_days{std::chrono::days{day}}};
}

// The first span that ends on or after `day`.
std::vector<HolidayCalendar::Span>::const_iterator firstSpanFrom(
    const std::vector<HolidayCalendar::Span>& spans, std::int64_t day) {
    // Searching on the last day alone needs spans in ascending order without overlap. With spans
    // 3..5 and 9..9, day 5 finds the first and day 6 the second.
    return std::lower_bound(
        spans.begin(), spans.end(), day,
        [](const HolidayCalendar::Span& s, std::int64_t d) { return s.last < d; });
}

}  // namespace

// Both ends count, and a time listed twice counts twice. The seconds must be ascending. With
// {28800, 28800, 43200}, repeats 2 and the range 28800 to 43199, two entries match and the result
// is 4. A `to` before `from` gives 0, since the second search starts at `begin`.
std::uint64_t DayView::requestsBetween(int from, int to) const {
    const auto begin = std::lower_bound(seconds.begin(), seconds.end(), from);
    const auto end = std::upper_bound(begin, seconds.end(), to);
    return static_cast<std::uint64_t>(end - begin) * static_cast<std::uint64_t>(repeats);
}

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
    std::vector<Holiday> dates;
    for (std::uint32_t entry = 0; entry < special_.size(); ++entry) {
        std::vector<int> seconds = special_[entry].seconds;
        std::sort(seconds.begin(), seconds.end());
        specialSeconds_.push_back(std::move(seconds));
        for (std::uint32_t date = 0; date < special_[entry].dates.size(); ++date) {
            dates.push_back(special_[entry].dates[date]);
            // Pushed in step with `dates`, so the index that specialDates_ reports leads back to
            // the entry and its date. Entries with 2 and 1 dates give {0, 0}, {0, 1}, {1, 0}.
            specialDateOf_.push_back({entry, date});
        }
    }
    specialDates_ = HolidayCalendar(std::move(dates));
    for (unsigned month = 1; month <= 12; ++month) {
        for (unsigned day = 1; day <= 31; ++day) {
            // One row for a month and day, however many entries name it, so yearlyChange() counts
            // the date once a year.
            const YearlyDay yearly{month, day, holidays_.yearlyEntry(month, day),
                                   specialDates_.yearlyEntry(month, day)};
            if (yearly.holiday != kNone || yearly.special != kNone) {
                yearly_.push_back(yearly);
            }
        }
    }
}

HornDays::HornDays(const Timetable& table) : times_(table.times), daysNamed_(table.daysNamed) {
    std::sort(times_.begin(), times_.end());
}

HornDays::DateRule HornDays::ruleOn(const year_month_day& date) const {
    DateRule rule;
    rule.holiday = holidays_.on(date);
    if (const std::uint32_t found = specialDates_.entryOn(date); found != kNone) {
        const SpecialDate& from = specialDateOf_[found];
        rule.special = from.entry;
        // Points into special_, so a result must not outlive this object.
        rule.specialDate = &special_[from.entry].dates[from.date];
    }
    return rule;
}

DayTimes HornDays::on(const year_month_day& date) const {
    DayTimes day;
    const DateRule rule = ruleOn(date);
    const int named = daysNamed_[static_cast<std::size_t>(weekdayOf(date))];
    // Each time of `times` once for every `days` entry that names the weekday.
    const auto timetable = [&](std::vector<int>& out) {
        if (named > 0) {
            out = times_;
            day.repeats = named;
        }
    };
    // A special day replaces the timetable entirely. When it has no times of its own, the
    // timetable's go to `silenced`, to show what was dropped.
    if (rule.special != kNone) {
        day.rule = DayRule::kSpecial;
        day.special = &special_[rule.special];
        day.specialDate = rule.specialDate;
        day.seconds = specialSeconds_[rule.special];
        if (day.seconds.empty()) {
            timetable(day.silenced);
        }
    } else {
        timetable(day.seconds);
    }
    // A holiday wins over everything else.
    if (rule.holiday) {
        // Saved first because the next line replaces the whole day, while the count still belongs
        // to the times moved out of it.
        const std::int64_t repeats = day.repeats;
        day = DayTimes{DayRule::kHoliday, {}, std::move(day.seconds), rule.holiday};
        day.repeats = repeats;
    }
    return day;
}

// Must rank the rules as on() does: holiday, special day, timetable. A special day without times
// gives an empty view and does not fall back to the timetable. Its times count once, whereas
// timetable times count once for each `days` entry naming the weekday.
DayView HornDays::viewOn(const year_month_day& date) const {
    const DateRule rule = ruleOn(date);
    if (rule.holiday) {
        return {};
    }
    if (rule.special != kNone) {
        return {specialSeconds_[rule.special], 1, rule.specialDate};
    }
    const int named = daysNamed_[static_cast<std::size_t>(weekdayOf(date))];
    return named > 0 ? DayView{times_, named, nullptr} : DayView{};
}

std::uint64_t HornDays::specialRequests(std::uint32_t entry) const {
    return specialSeconds_[entry].size();
}

std::uint64_t HornDays::timetableRequests(int weekday) const {
    return static_cast<std::uint64_t>(daysNamed_[static_cast<std::size_t>(weekday)]) *
           times_.size();
}

std::uint64_t HornDays::timetableRequests(std::int64_t first, std::int64_t last) const {
    std::uint64_t total = 0;
    for (int weekday = 0; weekday < kDaysInWeek; ++weekday) {
        // Counts by weekday instead of by date: in the 9 days from a Monday to the Tuesday of the
        // next week, Monday and Tuesday weigh double and the others once.
        total += static_cast<std::uint64_t>(daysOnWeekday(first, last, weekday)) *
                 timetableRequests(weekday);
    }
    return total;
}

// The counts below are sums of changes, some of them down: they are kept
// modulo 2^64 (unsigned arithmetic), which leaves the total exact whenever it
// fits, as every total of a real timetable over any span of the calendar does.

// Dated holidays take the timetable's requests away; dated special days
// outside them put their own in its place.
std::uint64_t HornDays::datedChange(std::int64_t first, std::int64_t last) const {
    const std::vector<HolidayCalendar::Span>& holidays = holidays_.spans();
    std::uint64_t change = 0;
    for (auto h = firstSpanFrom(holidays, first); h != holidays.end() && h->first <= last; ++h) {
        change -= timetableRequests(std::max(h->first, first), std::min(h->last, last));
    }
    const std::vector<HolidayCalendar::Span>& specials = specialDates_.spans();
    // Moves only forward over all the special spans, which the ascending order of both lists
    // allows.
    auto holiday = firstSpanFrom(holidays, first);
    for (auto s = firstSpanFrom(specials, first); s != specials.end() && s->first <= last; ++s) {
        const std::uint64_t perDate = specialRequests(specialDateOf_[s->entry].entry);
        const std::int64_t to = std::min(s->last, last);
        // Cuts the special span into the pieces between holidays. For special days 10 to 20 and a
        // holiday 13 to 15, it counts 10..12, jumps to 16 and counts 16..20. The holiday's own
        // days were already emptied above.
        for (std::int64_t from = std::max(s->first, first); from <= to;) {
            while (holiday != holidays.end() && holiday->last < from) {
                ++holiday;
            }
            if (holiday != holidays.end() && holiday->first <= from) {
                from = holiday->last + 1;
                continue;
            }
            const std::int64_t end =
                holiday != holidays.end() && holiday->first <= to ? holiday->first - 1 : to;
            change +=
                static_cast<std::uint64_t>(end - from + 1) * perDate - timetableRequests(from, end);
            from = end + 1;
        }
    }
    return change;
}

// Each date that a yearly entry names, once a year: what it has against what
// the dated entries alone gave it.
std::uint64_t HornDays::yearlyChange(std::int64_t first, std::int64_t last) const {
    if (yearly_.empty()) {
        return 0;
    }
    std::uint64_t change = 0;
    const int firstYear = static_cast<int>(dateOfDay(first).year());
    const int lastYear = static_cast<int>(dateOfDay(last).year());
    for (int year = firstYear; year <= lastYear; ++year) {
        for (const YearlyDay& yearly : yearly_) {
            const year_month_day date{std::chrono::year{year}, std::chrono::month{yearly.month},
                                      std::chrono::day{yearly.day}};
            // A 29 February outside a leap year is no date; it is set just before the span so that
            // the next check skips it.
            const std::int64_t day = date.ok() ? dayNumber(date) : first - 1;
            if (day < first || day > last || holidays_.spanOn(day)) {
                continue;  // not in the span, or silent whatever the yearly entries say
            }
            const HolidayCalendar::Span* special = specialDates_.spanOn(day);
            // What the timetable count and datedChange() together already gave this day.
            const std::uint64_t dated = special
                                            ? specialRequests(specialDateOf_[special->entry].entry)
                                            : timetableRequests(weekdayOf(date));
            // The first special entry in file order, dated or yearly.
            const std::uint32_t winner = std::min(special ? special->entry : kNone, yearly.special);
            const std::uint64_t actual = yearly.holiday != kNone ? 0
                                         : winner != kNone
                                             ? specialRequests(specialDateOf_[winner].entry)
                                             : timetableRequests(weekdayOf(date));
            // On a day with 5 timetable requests and no dated entry, a yearly holiday changes the
            // total by -5, and a yearly special day with 2 times by -3.
            change += actual - dated;
        }
    }
    return change;
}

std::uint64_t HornDays::requestsBetween(std::int64_t first, std::int64_t last) const {
    if (last < first) {
        return 0;
    }
    const std::int64_t firstDay = dayNumber(dateOfLocalSecond(first));
    const std::int64_t lastDay = dayNumber(dateOfLocalSecond(last));
    const auto secondOf = [](std::int64_t moment, std::int64_t day) {
        return static_cast<int>(moment - day * kSecondsPerDay);
    };
    const auto partOf = [&](std::int64_t day, int from, int to) {
        return viewOn(dateOfDay(day)).requestsBetween(from, to);
    };
    // A single day needs its own case: the split below would count from `first` to the day's end
    // and again from its start to `last`.
    if (firstDay == lastDay) {
        return partOf(firstDay, secondOf(first, firstDay), secondOf(last, lastDay));
    }
    const int lastSecond = static_cast<int>(kSecondsPerDay) - 1;
    std::uint64_t total = partOf(firstDay, secondOf(first, firstDay), lastSecond) +
                          partOf(lastDay, 0, secondOf(last, lastDay));
    // The three terms belong together, as each change is measured against the terms before it.
    // From day 10 to day 13, this counts days 11 and 12.
    if (lastDay - firstDay > 1) {
        total += timetableRequests(firstDay + 1, lastDay - 1) +
                 datedChange(firstDay + 1, lastDay - 1) + yearlyChange(firstDay + 1, lastDay - 1);
    }
    return total;
}

// Holidays are not considered here, so true does not promise that a date with sound lies ahead;
// soundsWithin() looks at actual dates.
bool HornDays::canSound() const {
    return (!times_.empty() && std::any_of(daysNamed_.begin(), daysNamed_.end(),
                                           [](int named) { return named > 0; })) ||
           std::any_of(special_.begin(), special_.end(),
                       [](const SpecialDay& day) { return !day.seconds.empty(); });
}

bool HornDays::soundsWithin(const year_month_day& first, int count) const {
    for (int i = 0; i < count; ++i) {
        if (!viewOn(plusDays(first, i)).seconds.empty()) {
            return true;
        }
    }
    return false;
}

namespace {

// Walks the dates of the local seconds `first` to `last`, handing each
// request to `take` in time order while it returns true.
template <typename Take>
void walkMoments(const HornDays& days, std::int64_t first, std::int64_t last, Take take) {
    if (last < first) {
        return;
    }
    const sys_days lastDate{dateOfLocalSecond(last)};
    for (sys_days day{dateOfLocalSecond(first)}; day <= lastDate; day += std::chrono::days{1}) {
        const year_month_day date{day};
        const DayView times = days.viewOn(date);
        const std::int64_t midnight = localSeconds(date);
        // Only the first date can start late. With `first` at 08:00 the search starts at 28800; on
        // the next date the difference is -57600, raised to 0.
        const auto from = std::lower_bound(times.seconds.begin(), times.seconds.end(),
                                           std::max<std::int64_t>(first - midnight, 0));
        for (auto second = from; second != times.seconds.end() && midnight + *second <= last;
             ++second) {
            if (!take(HornMoment{date, *second, times.specialDate}, times.repeats)) {
                return;
            }
        }
    }
}

}  // namespace

HornMoments hornMomentsIn(const HornDays& days, std::int64_t first, std::int64_t last,
                          std::size_t limit) {
    HornMoments moments;
    walkMoments(days, first, last, [&](const HornMoment& moment, std::int64_t repeats) {
        moments.total += static_cast<std::uint64_t>(repeats);
        // The list stops at the limit but the total does not: two moments with repeats 2 and a
        // limit of 3 give 3 listed and a total of 4. Hence the walk is told to go on regardless.
        for (std::int64_t i = 0; i < repeats && moments.listed.size() < limit; ++i) {
            moments.listed.push_back(moment);
        }
        return true;
    });
    return moments;
}

std::vector<HornMoment> earliestHornMoments(const HornDays& days, std::int64_t first,
                                            std::int64_t last, std::size_t limit) {
    std::vector<HornMoment> listed;
    if (limit == 0) {
        return listed;
    }
    walkMoments(days, first, last, [&](const HornMoment& moment, std::int64_t repeats) {
        for (std::int64_t i = 0; i < repeats && listed.size() < limit; ++i) {
            listed.push_back(moment);
        }
        // Ends the walk as soon as the list is full, so later dates are not read; this is why no
        // total is offered, unlike in hornMomentsIn().
        return listed.size() < limit;
    });
    return listed;
}

}  // namespace kolvo

/*
 * Finds, for an entry of special days, the first earlier entry that falls on one of the same dates
 * from a given day on. The constructor puts the dates of all entries into one calendar and builds
 * tables over it, which the queries only read. Lookups yield an index into those dates and the
 * smallest wins, since dates stand in file order; earlierSharing turns it back into an entry. The
 * list of entries is held by reference, so it must outlive the object and stay unchanged.
 */
#include "findings/special_overlap.hpp"

#include <algorithm>
#include <bit>

#include "schedule/calendar.hpp"

namespace kolvo {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// Results are joined with std::min, so this must compare greater than every real index.
constexpr std::uint32_t kNone = HolidayCalendar::kNone;
// Any this many days in a row hold every month and day but 29 February.
constexpr std::int64_t kEveryMonthDay = 366;

year_month_day dateOfDay(std::int64_t day) {
    return year_month_day{sys_days{std::chrono::days{day}}};
}

// Whether the days `first` to `last` hold a 29 February.
bool holdsLeapDay(std::int64_t first, std::int64_t last) {
    const int lastYear = static_cast<int>(dateOfDay(last).year());
    for (int year = static_cast<int>(dateOfDay(first).year()); year <= lastYear; ++year) {
        if (!isLeapYear(year)) {
            continue;
        }
        const std::int64_t leapDay =
            dayNumber(std::chrono::year{year} / std::chrono::February / 29);
        // The first leap day not before `first` settles it, as later ones lie further off: from 1
        // March 2024 the one tested is 29 February 2028.
        if (leapDay >= first) {
            return leapDay <= last;
        }
    }
    return false;
}

unsigned monthOf(const year_month_day& date) {
    return static_cast<unsigned>(date.month());
}

unsigned dayOf(const year_month_day& date) {
    return static_cast<unsigned>(date.day());
}

}  // namespace

SpecialOverlap::SpecialOverlap(const std::vector<SpecialDay>& days, const year_month_day& today)
    : days_(days), today_(dayNumber(today)) {
    std::vector<Holiday> dates;
    for (std::uint32_t entry = 0; entry < days.size(); ++entry) {
        for (const Holiday& date : days[entry].dates) {
            dates.push_back(date);
            // Pushed in step with dates, so that a date's index in the calendar leads to its
            // entry.
            entryOf_.push_back(entry);
        }
    }
    calendar_ = HolidayCalendar(std::move(dates));

    const std::vector<HolidayCalendar::Span>& spans = calendar_.spans();
    std::vector<std::uint32_t> level;
    for (const HolidayCalendar::Span& span : spans) {
        spanLasts_.push_back(span.last);
        level.push_back(span.entry);
    }
    firstOfRun_.push_back(level);
    // Each level joins two neighbouring runs of the level below, so five spans give levels of 5, 4
    // and 2 runs, of widths 1, 2 and 4.
    for (std::size_t width = 1; 2 * width <= spans.size(); width *= 2) {
        const std::vector<std::uint32_t>& below = firstOfRun_.back();
        std::vector<std::uint32_t> above(spans.size() - 2 * width + 1);
        for (std::size_t i = 0; i < above.size(); ++i) {
            above[i] = std::min(below[i], below[i + width]);
        }
        firstOfRun_.push_back(std::move(above));
    }

    for (auto& monthDays : datedOnMonthDay_) {
        monthDays.fill(kNone);
    }
    for (const HolidayCalendar::Span& span : spans) {
        // A span wholly in the past gets a `first` after its last day, so the day loop below runs
        // zero times.
        const std::int64_t first = std::max(span.first, today_);
        // A long span fills the table in one pass instead of day by day, which bounds the work
        // however many years it covers.
        if (span.last - first + 1 >= kEveryMonthDay) {
            // 1 March 2025 to 1 March 2026 is 366 days without a 29 February, so that slot must
            // get its old value back.
            const std::uint32_t leapDayBefore = datedOnMonthDay_[2][29];
            for (unsigned month = 1; month <= 12; ++month) {
                for (auto& slot : datedOnMonthDay_[month]) {
                    slot = std::min(slot, span.entry);
                }
            }
            if (!holdsLeapDay(first, span.last)) {
                // Set above with every day; 29 February only where the span holds one.
                datedOnMonthDay_[2][29] = leapDayBefore;
            }
            continue;
        }
        for (std::int64_t day = first; day <= span.last; ++day) {
            const year_month_day date = dateOfDay(day);
            std::uint32_t& slot = datedOnMonthDay_[monthOf(date)][dayOf(date)];
            slot = std::min(slot, span.entry);
        }
    }
    for (unsigned month = 1; month <= 12; ++month) {
        for (unsigned day = 1; day <= 31; ++day) {
            if (month != 2 || day != 29) {
                firstYearly_ = std::min(firstYearly_, calendar_.yearlyEntry(month, day));
            }
        }
    }
}

std::uint32_t SpecialOverlap::firstDatedBetween(std::int64_t first, std::int64_t last) const {
    // Binary search needs the spans in order by both first and last day. `from` is the first span
    // that ends on or after `first`, `to` the first that starts after `last`; the spans between
    // them meet the range.
    const auto from = std::lower_bound(spanLasts_.begin(), spanLasts_.end(), first);
    const auto to = std::upper_bound(
        calendar_.spans().begin(), calendar_.spans().end(), last,
        [](std::int64_t day, const HolidayCalendar::Span& span) { return day < span.first; });
    const std::size_t begin = static_cast<std::size_t>(from - spanLasts_.begin());
    const std::size_t end = static_cast<std::size_t>(to - calendar_.spans().begin());
    if (begin >= end) {
        return kNone;
    }
    // Two runs of a power of two that together cover the spans begin to end - 1.
    const std::size_t level = static_cast<std::size_t>(std::bit_width(end - begin) - 1);
    // For spans 2 to 6, five in all, the width is 4 and the runs are 2 to 5 and 3 to 6; the
    // overlap does not change a minimum.
    const std::size_t width = std::size_t{1} << level;
    return std::min(firstOfRun_[level][begin], firstOfRun_[level][end - width]);
}

std::uint32_t SpecialOverlap::firstYearlyBetween(std::int64_t first, std::int64_t last) const {
    // From 366 days on, only 29 February is in question, so the day loop below never takes more
    // than 365 steps.
    if (last - first + 1 >= kEveryMonthDay) {
        return holdsLeapDay(first, last) ? std::min(firstYearly_, calendar_.yearlyEntry(2, 29))
                                         : firstYearly_;
    }
    std::uint32_t found = kNone;
    for (std::int64_t day = first; day <= last; ++day) {
        const year_month_day date = dateOfDay(day);
        found = std::min(found, calendar_.yearlyEntry(monthOf(date), dayOf(date)));
    }
    return found;
}

std::uint32_t SpecialOverlap::firstSharing(const Holiday& date) const {
    if (date.form == HolidayForm::kYearly) {
        const unsigned month = monthOf(date.first);
        const unsigned day = dayOf(date.first);
        // A yearly date meets another yearly one on the same month and day, or a dated span that
        // holds that day from today on.
        return std::min(calendar_.yearlyEntry(month, day), datedOnMonthDay_[month][day]);
    }
    const std::int64_t first = std::max(dayNumber(date.first), today_);
    const std::int64_t last = dayNumber(date.last);
    if (first > last) {
        return kNone;
    }
    return std::min(firstDatedBetween(first, last), firstYearlyBetween(first, last));
}

std::optional<std::size_t> SpecialOverlap::earlierSharing(std::size_t entry) const {
    // Date entries are in file order, so the first of them is of the first entry.
    std::uint32_t found = kNone;
    for (const Holiday& date : days_[entry].dates) {
        found = std::min(found, firstSharing(date));
    }
    // The calendar holds this entry's own dates too, so the search may find the entry itself,
    // which does not count as sharing.
    if (found == kNone || entryOf_[found] >= entry) {
        return std::nullopt;
    }
    return entryOf_[found];
}

}  // namespace kolvo

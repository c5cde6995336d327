// Entries of special: those the program ignores, and those that change nothing
// or less than they seem to: every date past, a date another entry already
// covers, the very times of `times`.
#include <algorithm>
#include <chrono>
#include <limits>

#include "common/quote.hpp"
#include "config/special_days.hpp"
#include "findings/findings.hpp"
#include "findings/special_overlap.hpp"
#include "schedule/calendar.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using std::chrono::year_month_day;

// Later than any date an entry can name.
constexpr year_month_day kEndOfTime =
    std::chrono::year{std::numeric_limits<short>::max()} / std::chrono::December / 31;

// The first date from `from` to `until` in every year of a yearly entry.
std::optional<year_month_day> nextYearly(const Holiday& yearly, const year_month_day& from,
                                         const year_month_day& until) {
    // Ends at the year of `until`, so an entry for 29 February whose next leap year lies beyond it
    // yields nothing, and an `until` in a year before `from` skips the loop altogether.
    for (int year = static_cast<int>(from.year()); year <= static_cast<int>(until.year()); ++year) {
        const year_month_day date =
            std::chrono::year{year} / yearly.first.month() / yearly.first.day();
        // ok() is false for 29 February in a common year, so that year is passed over: from 1
        // March 2025 the years 2025 to 2027 fail and 29 February 2028 is the first candidate. That
        // candidate settles the answer, since any later one would lie further past `until`.
        if (date.ok() && from <= date) {
            return date <= until ? std::optional(date) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The first date from `from` on that both entries cover.
std::optional<year_month_day> firstSharedDate(const Holiday& a, const Holiday& b,
                                              const year_month_day& from) {
    const bool aYearly = a.form == HolidayForm::kYearly;
    const bool bYearly = b.form == HolidayForm::kYearly;
    // Two yearly entries meet only on the same month and day, and then in each year that has the
    // date, so only `from` bounds the search.
    if (aYearly && bYearly) {
        if (a.first.month() != b.first.month() || a.first.day() != b.first.day()) {
            return std::nullopt;
        }
        return nextYearly(a, from, kEndOfTime);
    }
    if (aYearly || bYearly) {
        const Holiday& yearly = aYearly ? a : b;
        const Holiday& dated = aYearly ? b : a;
        // A dated entry that ended before `from` needs no test of its own: the search then starts
        // after `dated.last` and finds nothing.
        return nextYearly(yearly, std::max(dated.first, from), dated.last);
    }
    // Two ranges share the dates from the later start to the earlier end. With 1 to 10 May, 8 to
    // 20 May and `from` on 3 May, the start is 8 May, which is not after 10 May, so 8 May is the
    // answer.
    const year_month_day first = std::max({a.first, b.first, from});
    return first <= std::min(a.last, b.last) ? std::optional(first) : std::nullopt;
}

// Tries each date of `a` against each of `b` and keeps the earliest hit, so the order in which an
// entry lists its dates does not matter.
std::optional<year_month_day> firstSharedDate(const SpecialDay& a, const SpecialDay& b,
                                              const year_month_day& from) {
    std::optional<year_month_day> shared;
    for (const Holiday& x : a.dates) {
        for (const Holiday& y : b.dates) {
            const std::optional<year_month_day> date = firstSharedDate(x, y, from);
            if (date && (!shared || *date < *shared)) {
                shared = date;
            }
        }
    }
    return shared;
}

// A yearly date is never past, and a range that ends today is not past yet; one such date keeps
// the whole entry out of the past.
bool allPast(const SpecialDay& day, const year_month_day& today) {
    return std::all_of(day.dates.begin(), day.dates.end(), [&](const Holiday& date) {
        return date.form != HolidayForm::kYearly && date.last < today;
    });
}

// Takes its argument by value, so the caller's list keeps its order.
std::vector<int> sorted(std::vector<int> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds;
}

void findIgnoredEntries(const std::vector<IgnoredSpecialDay>& ignored, std::vector<Finding>& out) {
    for (const IgnoredSpecialDay& entry : ignored) {
        out.push_back({Severity::kError,
                       "Special day entry is ignored: " + quoted(std::to_string(entry.number)),
                       {{"Dates", visibleControls(entry.dates)}, {"Why", entry.error().text}}});
    }
}

void findEntriesThatChangeLess(const CheckContext& context, const std::vector<SpecialDay>& days,
                               std::vector<Finding>& out) {
    const year_month_day today = dateOf(context.zone.at(context.now));
    // Sorted once here and compared with each entry's sorted times below, so that the same times
    // in another order still count as a repeat.
    const std::vector<int> rootTimes = sorted(timetableOf(context.conf).times);
    const SpecialOverlap overlap(days, today);
    for (std::size_t j = 0; j < days.size(); ++j) {
        const SpecialDay& day = days[j];
        const std::string shown = quoted(day.datesText());
        if (allPast(day, today)) {
            out.push_back({Severity::kNotice,
                           "Special day is past: " + shown,
                           {{"Effect", std::string("it changes no day to come")}}});
            continue;
        }
        // Gives an index into `days`, not an entry's number. The finding needs a shared date as
        // well, so without one from today on nothing is told.
        const std::optional<std::size_t> earlier = overlap.earlierSharing(j);
        if (const std::optional<year_month_day> date =
                earlier ? firstSharedDate(days[*earlier], day, today) : std::nullopt) {
            out.push_back({Severity::kNotice,
                           "Special days overlap: " + shown,
                           {{"Date", weekdayDateText(*date)},
                            {"Why", "entry " + std::to_string(days[*earlier].number) +
                                        " counts on that date"}}});
        }
        // Tested even after an overlap was told: one entry can bring both findings.
        if (sorted(day.seconds) == rootTimes) {
            out.push_back({Severity::kNotice,
                           "Special day repeats times: " + shown,
                           {{"Effect", std::string("on a day under days it changes nothing")}}});
        }
    }
}

}  // namespace

void findSpecialDayProblems(const CheckContext& context, std::vector<Finding>& out) {
    if (!context.conf.Special) {
        return;
    }
    const SpecialDayList list = parseSpecialDays(*context.conf.Special);
    findIgnoredEntries(list.ignored, out);
    findEntriesThatChangeLess(context, list.entries, out);
}

}  // namespace kolvo

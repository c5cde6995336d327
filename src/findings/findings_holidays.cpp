// Entries of holidays: those the program ignores, and those that change
// nothing because their dates have passed or carry no horn; and 29 February,
// which comes only in leap years.
#include <algorithm>
#include <chrono>

#include "common/quote.hpp"
#include "config/holidays.hpp"
#include "findings/findings.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using std::chrono::year_month_day;

// The next 29 February from `today` on.
year_month_day nextLeapDay(const year_month_day& today) {
    for (int year = static_cast<int>(today.year());; ++year) {
        const year_month_day leapDay = std::chrono::year{year} / std::chrono::February / 29;
        if (isLeapYear(year) && !(leapDay < today)) {
            return leapDay;
        }
    }
}

// Why an entry from `first` to `last` silences no horn: none of these dates
// (at most a week of them) would have a horn time (a special day's own counts).
// Nothing when one would.
std::optional<std::string> noHornDay(const HornDays& days, const year_month_day& first,
                                     const year_month_day& last) {
    year_month_day date = first;
    int count = 0;
    for (; count < kDaysInWeek && !(last < date); ++count, date = plusDays(date, 1)) {
        if (!days.on(date).silenced.empty()) {
            return std::nullopt;
        }
    }
    const std::string from(weekdayName(weekdayOf(first)));
    if (count == 1) {
        return "days names no " + from;
    }
    return "days names none of " + from + " to " +
           std::string(weekdayName(weekdayOf(plusDays(date, -1))));
}

void findEntriesThatChangeNothing(const CheckContext& context, std::vector<Finding>& out) {
    const HornDays& days = context.days;
    const year_month_day today = dateOf(context.zone.at(context.now));
    for (const Holiday& entry : days.holidays()) {
        const std::string shown = quoted(entry.text);
        if (entry.form == HolidayForm::kYearly) {
            if (entry.first.month() == std::chrono::February &&
                entry.first.day() == std::chrono::day{29}) {
                out.push_back(
                    {Severity::kNotice,
                     "Holiday is silent only in leap years: " + shown,
                     {{"Date", weekdayDateText(nextLeapDay(today))},
                      {"Effect", std::string("in other years no day is silent for it")}}});
            }
            continue;
        }
        const year_month_day last = entry.last;
        if (last < today) {
            out.push_back({Severity::kNotice,
                           "Holiday is past: " + shown,
                           {{"Effect", std::string("it silences no day to come")}}});
            continue;
        }
        // Without any horn the week's own finding says why.
        if (!days.canSound()) {
            continue;
        }
        const year_month_day first = std::max(entry.first, today);
        if (const std::optional<std::string> why = noHornDay(days, first, last)) {
            out.push_back({Severity::kNotice,
                           "Holiday falls on no horn day: " + shown,
                           {{"Why", *why}, {"Effect", std::string("it silences nothing")}}});
        }
    }
}

}  // namespace

void findHolidayProblems(const CheckContext& context, std::vector<Finding>& out) {
    if (!context.conf.Holidays) {
        return;
    }
    findFaultyEntries(*context.conf.Holidays, adviseHoliday, "Holiday entry is ignored: ", out);
    findEntriesThatChangeNothing(context, out);
}

}  // namespace kolvo

// Entries of holidays: those the program ignores, and those that change
// nothing because their dates have passed or carry no horn; and 29 February,
// which comes only in leap years.
#include <algorithm>
#include <chrono>

#include "app/schedule.hpp"
#include "check/findings.hpp"
#include "check/timetable.hpp"
#include "common/quote.hpp"
#include "config/holidays.hpp"

namespace kolvo {
namespace {

constexpr int kDaysInWeek = 7;

// "Tuesday 2028-02-29"
std::string dayAndDate(const CivilDate& date) {
    return std::string(weekdayName(date.weekday())) + " " + date.text();
}

// The next 29 February from `today` on.
CivilDate nextLeapDay(const CivilDate& today) {
    for (int year = today.year;; ++year) {
        const CivilDate leapDay{year, 2, 29};
        if (leapDay.calendarDate().ok() && !(leapDay < today)) {
            return leapDay;
        }
    }
}

// Why an entry from `first` to `last` silences no horn: none of these dates
// (at most a week of them) is a horn day. Nothing when one is.
std::optional<std::string> noHornDay(const Timetable& table, const CivilDate& first,
                                     const CivilDate& last) {
    CivilDate date = first;
    int count = 0;
    for (; count < kDaysInWeek && !(last < date); ++count, date = date.plusDays(1)) {
        if (table.daysNamed[static_cast<std::size_t>(date.weekday())] > 0) {
            return std::nullopt;
        }
    }
    const std::string from(weekdayName(first.weekday()));
    if (count == 1) {
        return "days names no " + from;
    }
    return "days names none of " + from + " to " +
           std::string(weekdayName(date.plusDays(-1).weekday()));
}

void findEntriesThatChangeNothing(const CheckContext& context, std::vector<Finding>& out) {
    const Timetable table = timetableOf(context.conf);
    const CivilDate today = CivilDate::of(context.zone.at(context.now));
    for (const Holiday& entry : parseHolidays(*context.conf.Holidays).entries) {
        const std::string shown = quoted(entry.text);
        if (entry.form == HolidayForm::Yearly) {
            if (entry.first.month() == std::chrono::February &&
                entry.first.day() == std::chrono::day{29}) {
                out.push_back(
                    {Severity::Notice,
                     "Holiday is silent only in leap years: " + shown,
                     {{"Date", dayAndDate(nextLeapDay(today))},
                      {"Effect", std::string("in other years no day is silent for it")}}});
            }
            continue;
        }
        const CivilDate last = CivilDate::of(entry.last);
        if (last < today) {
            out.push_back({Severity::Notice,
                           "Holiday is past: " + shown,
                           {{"Effect", std::string("it silences no day to come")}}});
            continue;
        }
        // Without any horn the week's own finding says why.
        if (!table.sounds()) {
            continue;
        }
        const CivilDate first = std::max(CivilDate::of(entry.first), today);
        if (const std::optional<std::string> why = noHornDay(table, first, last)) {
            out.push_back({Severity::Notice,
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

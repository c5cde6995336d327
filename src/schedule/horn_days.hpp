// Which horn times sound on a local date: the one rule the schedule loop, the
// missed-time report, kolvo-check's plan and the start-up check all read.
//   1. A date that a `holidays` entry covers is silent.
//   2. Else on a date that a `special` entry covers (the first in the file),
//      that entry's times sound, whatever the weekday; `days` does not apply.
//   3. Else each time of `times` sounds once for every `days` entry that names
//      the date's weekday.
// Entries that cannot be used were reported when the file was loaded and count
// for nothing here.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/holiday_calendar.hpp"
#include "config/holidays.hpp"
#include "config/special_days.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {

enum class DayRule {
    kTimetable,  // `times` on the `days`
    kHoliday,    // silent
    kSpecial,    // a `special` entry's times; silent when it has none
};

// The horn times of one date. The pointers lead into the HornDays that made it.
struct DayTimes {
    DayRule rule = DayRule::kTimetable;
    // Second of the day of every horn time, ascending; a time listed twice
    // stands twice. Each sends `repeats` requests. Empty on a silent date.
    std::vector<int> seconds;
    // On a silent date, the seconds it would have had without the entry that
    // silences it (a special day's times under a holiday, else the timetable's).
    std::vector<int> silenced;
    const Holiday* holiday = nullptr;      // kHoliday: the entry that covers the date
    const SpecialDay* special = nullptr;   // kSpecial: the entry that covers the date
    const Holiday* specialDate = nullptr;  // kSpecial: which of its dates does
    // Requests for each time of `seconds` (or of `silenced`): the `days`
    // entries that name the weekday; one on a special day. Kept as a count so
    // that a large timetable is never multiplied out.
    std::int64_t repeats = 1;

    // How many horn requests the date has at `secondOfDay`.
    std::size_t requestsAt(int secondOfDay) const;
    // The entry's name in a line: "holiday <entry>", "special <date>"; empty otherwise.
    std::string cause() const;
};

// The horn times of one date as a view into the HornDays that made it: what
// the counts and walks over many dates read, copying nothing.
struct DayView {
    std::span<const int> seconds;  // ascending, a time listed twice twice; empty when silent
    std::int64_t repeats = 1;      // requests for each of them, as in DayTimes
    const Holiday* specialDate = nullptr;  // on a special day, its entry's date that covers it

    // The requests of the seconds of the day `from` to `to`, both included.
    std::uint64_t requestsBetween(int from, int to) const;
};

class HornDays {
  public:
    explicit HornDays(const config& conf);
    // The timetable alone: no holiday, no special day.
    explicit HornDays(const Timetable& table);

    // The times of `date`. Holidays are looked up by index (log n); special
    // entries one by one: a caller that asks every second keeps the answer for
    // the day.
    DayTimes on(const std::chrono::year_month_day& date) const;

    // The same times as on(date), as a view: a holiday's, with none.
    DayView viewOn(const std::chrono::year_month_day& date) const;

    // How many horn requests fall in the local seconds (see calendar.hpp)
    // `first` to `last`, both included; none when `last` is before `first`.
    // Counted in closed form for each class of date: a date that no holiday or
    // special entry covers has its weekday's count. The work grows with the
    // dated holiday and special entries that meet the span and with its years
    // times the yearly entries' month-days, never with times times dates.
    std::uint64_t requestsBetween(std::int64_t first, std::int64_t last) const;

    // Whether any of the `count` dates from `first` on has a horn time.
    bool soundsWithin(const std::chrono::year_month_day& first, int count) const;

    const std::vector<Holiday>& holidays() const { return holidays_.entries(); }
    const std::vector<SpecialDay>& specialDays() const { return special_; }
    // Whether any date can have a horn time: the timetable, or a special day with times.
    bool canSound() const;
    // Whether every date follows `times` and `days`: no holiday, no special day.
    bool plain() const { return holidays_.empty() && special_.empty(); }

  private:
    // The entries that decide a date: a holiday, a special day (either may be none).
    struct DateRule {
        const Holiday* holiday = nullptr;
        std::uint32_t special = HolidayCalendar::kNone;  // index in special_
        const Holiday* specialDate = nullptr;
    };
    // Where one of specialDates_'s entries comes from: special_[entry].dates[date].
    struct SpecialDate {
        std::uint32_t entry = 0;
        std::uint32_t date = 0;
    };
    // A month and day that a yearly holiday or special entry names, with the
    // first of each (or kNone).
    struct YearlyDay {
        unsigned month = 0;
        unsigned day = 0;
        std::uint32_t holiday = HolidayCalendar::kNone;
        std::uint32_t special = HolidayCalendar::kNone;  // index in specialDates_
    };

    DateRule ruleOn(const std::chrono::year_month_day& date) const;
    // Requests on each date of a special entry, and of an ordinary date on a weekday.
    std::uint64_t specialRequests(std::uint32_t entry) const;
    std::uint64_t timetableRequests(int weekday) const;
    // Of the whole days `first` to `last` (day numbers): as if each followed
    // the timetable; the part of that the dated entries change; the part the
    // yearly entries change.
    std::uint64_t timetableRequests(std::int64_t first, std::int64_t last) const;
    std::uint64_t datedChange(std::int64_t first, std::int64_t last) const;
    std::uint64_t yearlyChange(std::int64_t first, std::int64_t last) const;

    HolidayCalendar holidays_;
    std::vector<SpecialDay> special_;
    std::vector<std::vector<int>> specialSeconds_;  // of each special entry, ascending
    // Every date of every special entry, in file order: its first entry covering a
    // date is the first special entry that does.
    HolidayCalendar specialDates_;
    std::vector<SpecialDate> specialDateOf_;  // for each entry of specialDates_
    std::vector<YearlyDay> yearly_;           // in calendar order
    std::vector<int> times_;                  // rule 3: the matchable `times`, ascending
    std::array<int, 7> daysNamed_{};          // `days` entries for Sunday (0) to Saturday (6)
};

// One horn request: a date and a second of it.
struct HornMoment {
    std::chrono::year_month_day date;
    int second = 0;                        // of the day, 0 to 86399
    const Holiday* specialDate = nullptr;  // the special entry's date that gave it; else none
};

struct HornMoments {
    std::vector<HornMoment> listed;  // the earliest ones, in time order, at most the limit
    std::uint64_t total = 0;         // all of them, the listed ones included
};

// The horn requests of `days` whose moment lies in the local seconds (seconds
// since 1970-01-01 00:00:00 of the local calendar) `first` to `last`, both
// included. Looks at each date in between once.
HornMoments hornMomentsIn(const HornDays& days, std::int64_t first, std::int64_t last,
                          std::size_t limit);

// The earliest of those requests, at most `limit`, in time
// order: looks at the dates from the first on only until it has them.
std::vector<HornMoment> earliestHornMoments(const HornDays& days, std::int64_t first,
                                            std::int64_t last, std::size_t limit);

// The coming year: this many dates from today on, today included, so that a
// yearly date is among them whatever the year.
inline constexpr int kDaysInYearAhead = 366;

}  // namespace kolvo

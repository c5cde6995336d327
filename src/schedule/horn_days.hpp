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
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/holiday_calendar.hpp"
#include "config/holidays.hpp"
#include "config/special_days.hpp"
#include "schedule/silent_dates.hpp"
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

class HornDays {
  public:
    explicit HornDays(const config& conf);
    // The timetable alone: no holiday, no special day.
    explicit HornDays(const Timetable& table);

    // The times of `date`. Holidays are looked up by index (log n); special
    // entries one by one: a caller that asks every second keeps the answer for
    // the day.
    DayTimes on(const std::chrono::year_month_day& date) const;

    // Whether any of the `count` dates from `first` on has a horn time.
    bool soundsWithin(const std::chrono::year_month_day& first, int count) const;

    const std::vector<Holiday>& holidays() const { return holidays_.entries(); }
    const std::vector<SpecialDay>& specialDays() const { return special_; }
    // Whether any date can have a horn time: the timetable, or a special day with times.
    bool canSound() const;
    // Whether every date follows `times` and `days`: no holiday, no special day.
    bool plain() const { return holidays_.empty() && special_.empty(); }

  private:
    HolidayCalendar holidays_;
    std::vector<SpecialDay> special_;
    std::vector<int> times_;          // rule 3: the matchable `times`, ascending
    std::array<int, 7> daysNamed_{};  // `days` entries for Sunday (0) to Saturday (6)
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
// included, except on dates that `silent` names. Looks at each date in between once.
HornMoments hornMomentsIn(const HornDays& days, std::int64_t first, std::int64_t last,
                          std::size_t limit, const SilentDate& silent = {});

// The coming year: this many dates from today on, today included, so that a
// yearly date is among them whatever the year.
inline constexpr int kDaysInYearAhead = 366;

// Whether a horn can sound in the coming year (the kDaysInYearAhead dates from `today` on),
// holidays and special days counted.
bool hornSoundsInComingYear(const config& conf, const std::chrono::year_month_day& today);

}  // namespace kolvo

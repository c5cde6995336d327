// Special days: the entries of the `special` list, each a set of dates with the
// horn times that replace `times` on them, whatever the weekday.
//   special:
//     - dates: [2027-01-29, 2027-06-30]        # early close
//       times: [08:00:00, 10:00:00, 12:00:00]
//     - dates: [2027-03-01..2027-03-05]         # exams
//       times: [08:30:00, 11:30:00]
// `dates` takes the three forms of holidays.hpp; `times` entries are HH:MM:SS as
// the clock writes them. An empty `times` list makes the dates silent.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "config/config.hpp"
#include "config/holidays.hpp"

namespace kolvo {

// An entry that can be used.
struct SpecialDay {
    std::size_t number = 0;          // its place under `special`, 1 for the first
    std::vector<Holiday> dates;      // in file order
    std::vector<std::string> times;  // as written; empty for a silent day
    std::vector<int> seconds;        // second of the day of each of `times`, in that order

    // The dates as written, joined by ", ": "2027-01-29, 2027-06-30".
    std::string datesText() const;
};

enum class SpecialFaultKind {
    kNoDates,  // `dates` missing or empty
    kNoTimes,  // `times` missing (an empty list is a silent day)
    kBadDate,  // a `dates` entry that holidays.hpp does not read
    kBadTime,  // a `times` entry that is not HH:MM:SS
};

struct SpecialFault {
    SpecialFaultKind kind;
    std::string entry;  // the date or time at fault, as written; empty for the other kinds
    // For people: "no dates", "no times (times: [] makes a silent day)", the
    // text of parseHoliday's error, or "\"8:00\" is not a time of day (HH:MM:SS)".
    std::string text;
};

// An entry that cannot be used: its dates sound as if it were not there.
struct IgnoredSpecialDay {
    std::size_t number = 0;
    std::vector<std::string> dates;  // as written, the faulty ones included
    std::vector<SpecialFault> faults;

    // The faults' texts joined by "; ".
    Error error() const;
};

struct SpecialDayList {
    std::vector<SpecialDay> entries;
    std::vector<IgnoredSpecialDay> ignored;
};

// Every entry is either used or ignored with all of its faults; the others
// count whatever is wrong with one.
SpecialDayList parseSpecialDays(const std::vector<SpecialEntry>& entries);

// The entries of the record's `special` key that can be used; none without the key.
std::vector<SpecialDay> specialDaysOf(const config& conf);

// What makes a date special: the entry and the date of it that covers the date.
struct SpecialMatch {
    const SpecialDay* day = nullptr;
    const Holiday* date = nullptr;
};

// The first of `entries` (in file order) that covers `date`, or nothing.
std::optional<SpecialMatch> specialDayOn(const std::vector<SpecialDay>& entries,
                                         const std::chrono::year_month_day& date);

}  // namespace kolvo

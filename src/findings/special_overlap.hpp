// Which earlier `special` entry shares a date with each entry, from a given
// day on, for all entries at once in n log n: the first entry in file order
// that covers any date of the later one. A pairwise comparison of the entries
// grows with their square, which a file of many thousand entries cannot wait for.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/holiday_calendar.hpp"
#include "config/special_days.hpp"

namespace kolvo {

class SpecialOverlap {
  public:
    // Indexes the dates of `days` (those from `today` on count).
    SpecialOverlap(const std::vector<SpecialDay>& days, const std::chrono::year_month_day& today);

    // The index in `days` of the first entry before `entry` that shares a date
    // with it from `today` on, or nothing.
    std::optional<std::size_t> earlierSharing(std::size_t entry) const;

  private:
    using MonthDayTable = std::array<std::array<std::uint32_t, 32>, 13>;

    // The first date entry (in calendar_'s order) of the dated spans that
    // meet the days `first` to `last`, or kNone.
    std::uint32_t firstDatedBetween(std::int64_t first, std::int64_t last) const;
    // The first yearly date entry that falls on one of the days `first` to `last`.
    std::uint32_t firstYearlyBetween(std::int64_t first, std::int64_t last) const;
    std::uint32_t firstSharing(const Holiday& date) const;

    const std::vector<SpecialDay>& days_;
    std::int64_t today_ = 0;
    HolidayCalendar calendar_;             // every date of every entry, in file order
    std::vector<std::uint32_t> entryOf_;   // the entry of each of calendar_'s dates
    std::vector<std::int64_t> spanLasts_;  // the last day of each dated span
    // The first date entry of the spans i to i + 2^k - 1, for each k.
    std::vector<std::vector<std::uint32_t>> firstOfRun_;
    // For each month and day, the first date entry of the dated spans that
    // hold it from today on.
    MonthDayTable datedOnMonthDay_{};
    std::uint32_t firstYearly_ = HolidayCalendar::kNone;  // of all months and days but 29 February
};

}  // namespace kolvo

// Holidays looked up by date in logarithmic time, however many entries the
// list holds: the schedule asks at every pass and for every date of a gap it
// reports, the check for every date it plans.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "config/holidays.hpp"

namespace kolvo {

class HolidayCalendar {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // Days since 1970-01-01 that the same dated entries (single dates and
    // ranges) cover, with the index of the first of them in entries().
    struct Span {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::uint32_t entry = kNone;
    };

    HolidayCalendar() = default;
    // Indexes the entries (those that count, in file order): n log n.
    explicit HolidayCalendar(std::vector<Holiday> entries);

    bool empty() const { return entries_.empty(); }
    const std::vector<Holiday>& entries() const { return entries_; }

    // The first entry in file order that covers `date`, or nullptr: the same
    // entry as holidayOn(entries(), date).
    const Holiday* on(const std::chrono::year_month_day& date) const;
    // Its index in entries(), or kNone.
    std::uint32_t entryOn(const std::chrono::year_month_day& date) const;

    // What the dated entries cover: disjoint spans in date order, fewer than
    // twice as many as those entries. A yearly entry is in none of them.
    const std::vector<Span>& spans() const { return spans_; }
    // The span that holds day `day` (since 1970-01-01), or nullptr.
    const Span* spanOn(std::int64_t day) const;
    // The index of the first yearly entry for that month (1-12) and day
    // (1-31), or kNone.
    std::uint32_t yearlyEntry(unsigned month, unsigned day) const;

  private:
    using YearlyTable = std::array<std::array<std::uint32_t, 32>, 13>;
    static YearlyTable noYearlyEntries();

    std::vector<Holiday> entries_;
    std::vector<Span> spans_;
    // The first yearly entry for each month (1-12) and day (1-31).
    YearlyTable yearly_ = noYearlyEntries();
};

}  // namespace kolvo

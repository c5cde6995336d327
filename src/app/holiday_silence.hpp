// Holidays in the schedule loop: the check at the start of each pass that keeps
// the horn silent on a date that a `holidays` entry covers.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "common/local_clock.hpp"
#include "config/config.hpp"
#include "config/holiday_calendar.hpp"
#include "config/holidays.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

class HolidaySilence {
  public:
    // Reads the configured entries; those that do not count were reported at start-up.
    explicit HolidaySilence(const config& conf);

    // Whether no entry counts: no date is ever silent.
    bool empty() const { return calendar_.empty(); }

    // The entry that makes the local date `date` a holiday, or nullptr.
    const Holiday* holidayOn(const std::chrono::year_month_day& date) const;

    // Whether the pass at local time `now` must sound nothing. At the first such
    // pass of each holiday, logs the information line that names the entry.
    bool silences(const LocalTime& now, const ConsoleLogger& log);

  private:
    HolidayCalendar calendar_;
    std::optional<std::chrono::year_month_day> announced_;  // the last date logged
};

}  // namespace kolvo

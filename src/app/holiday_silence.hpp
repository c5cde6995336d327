// Holidays in the schedule loop: the check at the start of each pass that keeps
// the horn silent on a date that a `holidays` entry covers, and the silent
// dates the missed-time count leaves out.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "common/local_clock.hpp"
#include "config/config.hpp"
#include "config/holiday_calendar.hpp"
#include "config/holidays.hpp"
#include "console/console_logger.hpp"
#include "schedule/silent_dates.hpp"

namespace kolvo {

class HolidaySilence {
  public:
    // Reads the configured entries; those that do not count were reported at start-up.
    explicit HolidaySilence(const config& conf);

    // The dates the entries silence; empty when no entry counts.
    SilentDate silentDates() const { return silentDatesOf(calendar_); }

    // Whether the pass at local time `now` must sound nothing. At the first such
    // pass of each holiday, logs the information line that names the entry.
    bool silences(const LocalTime& now, const ConsoleLogger& log);

  private:
    std::shared_ptr<const HolidayCalendar> calendar_;
    std::optional<std::chrono::year_month_day> announced_;  // the last date logged
};

}  // namespace kolvo

// The horn times of the current local date, as the schedule loop asks for them
// every second: resolved once, at the first pass of each date, when the line
// that says what kind of day it is gets written (a holiday, a special day).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/local_clock.hpp"
#include "console/console_logger.hpp"
#include "schedule/calendar.hpp"
#include "schedule/horn_days.hpp"

namespace kolvo {

class TodayTimes {
  public:
    // `days` must outlive this.
    explicit TodayTimes(const HornDays& days) : days_(days) {}

    // The times of the date of `now`. At the first pass of a holiday logs
    // "Holiday: the horn stays silent today"; of a special day "Special day:
    // the horn follows its own times today" or, without times, "Special day:
    // the horn stays silent today". A clock set back to an earlier date starts
    // that date again. A date's line is written once: again only when a
    // configuration loaded meanwhile (continueFrom) makes it another line.
    const DayTimes& at(const LocalTime& now, const ConsoleLogger& log);

    // Takes over the line `before` wrote for its date, when a configuration
    // loaded again replaces the one `before` served.
    void continueFrom(const TodayTimes& before);

  private:
    const HornDays& days_;
    std::optional<std::chrono::year_month_day> date_;
    DayTimes today_;
    // The date whose line was written last, and what the line said.
    std::optional<std::chrono::year_month_day> announcedDate_;
    std::string announced_;
};

// The line that a date with these times starts with; nothing for an ordinary date.
void announceDay(const std::chrono::year_month_day& date, const DayTimes& times,
                 const ConsoleLogger& log);

}  // namespace kolvo

// The dates on which nothing sounds whatever the timetable says: those the
// `holidays` entries cover. The schedule keeps them silent and leaves them out
// of the missed times; kolvo-check shows them in the plan.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/holiday_calendar.hpp"
#include "config/holidays.hpp"

namespace kolvo {

// What keeps a local date silent: a short name of the cause ("holiday
// 2026-12-24..2027-01-06"), nothing on a date that sounds as the timetable
// says. An empty function silences no date.
using SilentDate = std::function<std::optional<std::string>(const std::chrono::year_month_day&)>;

// The entries of `holidays` that count, in file order (those that do not were
// reported when the file was loaded).
std::vector<Holiday> holidaysOf(const config& conf);

// Names the first of `entries` that covers a date, as written: "holiday " and
// the entry. Empty when there are no entries. Each date is looked up in the
// index of the calendar: log n, however many entries there are.
SilentDate silentDatesOf(std::shared_ptr<const HolidayCalendar> calendar);
SilentDate silentDatesOf(std::vector<Holiday> entries);
SilentDate silentDatesOf(const config& conf);

// The cause `first` names, else the one `second` names. Empty when both are.
SilentDate eitherSilent(SilentDate first, SilentDate second);

}  // namespace kolvo

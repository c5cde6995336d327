/*
 * Parses the holidays once and hands back a function that looks each date up in the result.
 */
#include "check/silent_dates.hpp"

#include <memory>

#include "config/holiday_calendar.hpp"

namespace kolvo {

SilentCivilDate silentDatesOf(const config& conf) {
    if (!conf.Holidays) {
        return {};
    }
    auto calendar = std::make_shared<const HolidayCalendar>(parseHolidays(*conf.Holidays).entries);
    if (calendar->empty()) {
        return {};
    }
    // Shares ownership of the calendar, which has to live as long as any copy of the function.
    return [calendar](const CivilDate& date) -> std::optional<std::string> {
        if (const Holiday* holiday = calendar->on(date.calendarDate())) {
            return "holiday " + holiday->text;
        }
        return std::nullopt;
    };
}

}  // namespace kolvo

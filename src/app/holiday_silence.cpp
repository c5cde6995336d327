/*
 * Looks up the local date of a pass in a calendar built once from the configuration, and logs a
 * holiday when it is first met.
 */
#include "app/holiday_silence.hpp"

#include "schedule/calendar.hpp"

namespace kolvo {

HolidaySilence::HolidaySilence(const config& conf)
    : calendar_(std::make_shared<const HolidayCalendar>(holidaysOf(conf))) {}

bool HolidaySilence::silences(const LocalTime& now, const ConsoleLogger& log) {
    const std::chrono::year_month_day date = dateOf(now.fields);
    const Holiday* holiday = calendar_->on(date);
    if (!holiday) {
        return false;
    }
    // Later passes on the same date stay silent without another line.
    if (announced_ != date) {
        announced_ = date;
        log.info("Holiday: the horn stays silent today",
                 {{"Date", isoDateText(date)}, {"Holiday", holiday->text}});
    }
    return true;
}

}  // namespace kolvo

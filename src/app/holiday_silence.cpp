#include "app/holiday_silence.hpp"

namespace kolvo {

HolidaySilence::HolidaySilence(const config& conf)
    : calendar_(conf.Holidays ? parseHolidays(*conf.Holidays).entries : std::vector<Holiday>{}) {}

const Holiday* HolidaySilence::holidayOn(const std::chrono::year_month_day& date) const {
    return calendar_.on(date);
}

bool HolidaySilence::silences(const LocalTime& now, const ConsoleLogger& log) {
    const std::chrono::year_month_day date = dateOf(now.fields);
    const Holiday* holiday = holidayOn(date);
    if (!holiday) {
        return false;
    }
    if (announced_ != date) {
        announced_ = date;
        log.info("Holiday: the horn stays silent today",
                 {{"Date", isoDateText(date)}, {"Holiday", holiday->text}});
    }
    return true;
}

}  // namespace kolvo

#include "check/silent_dates.hpp"

#include <utility>
#include <vector>

#include "config/holidays.hpp"

namespace kolvo {

SilentCivilDate silentDatesOf(const config& conf) {
    if (!conf.Holidays) {
        return {};
    }
    std::vector<Holiday> entries = parseHolidays(*conf.Holidays).entries;
    if (entries.empty()) {
        return {};
    }
    return [entries = std::move(entries)](const CivilDate& date) -> std::optional<std::string> {
        if (const Holiday* holiday = holidayOn(entries, date.calendarDate())) {
            return "holiday " + holiday->text;
        }
        return std::nullopt;
    };
}

}  // namespace kolvo

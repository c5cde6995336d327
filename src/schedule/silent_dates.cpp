#include "schedule/silent_dates.hpp"

#include <utility>

namespace kolvo {

std::vector<Holiday> holidaysOf(const config& conf) {
    return conf.Holidays ? parseHolidays(*conf.Holidays).entries : std::vector<Holiday>{};
}

SilentDate silentDatesOf(std::vector<Holiday> entries) {
    if (entries.empty()) {
        return {};
    }
    return [entries = std::move(entries)](
               const std::chrono::year_month_day& date) -> std::optional<std::string> {
        if (const Holiday* holiday = holidayOn(entries, date)) {
            return "holiday " + holiday->text;
        }
        return std::nullopt;
    };
}

SilentDate silentDatesOf(const config& conf) {
    return silentDatesOf(holidaysOf(conf));
}

SilentDate eitherSilent(SilentDate first, SilentDate second) {
    if (!first) {
        return second;
    }
    if (!second) {
        return first;
    }
    return [first = std::move(first), second = std::move(second)](
               const std::chrono::year_month_day& date) -> std::optional<std::string> {
        if (std::optional<std::string> cause = first(date)) {
            return cause;
        }
        return second(date);
    };
}

}  // namespace kolvo

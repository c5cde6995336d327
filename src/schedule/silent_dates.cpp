/*
 * Turns holiday entries into a function that maps a date to the cause that keeps it silent. The
 * overloads narrow down to the one that takes a calendar, and an empty function stands for no
 * silent dates, which eitherSilent tests for before it combines two of them.
 */
#include "schedule/silent_dates.hpp"

#include <memory>
#include <utility>

namespace kolvo {

std::vector<Holiday> holidaysOf(const config& conf) {
    return conf.Holidays ? parseHolidays(*conf.Holidays).entries : std::vector<Holiday>{};
}

SilentDate silentDatesOf(std::shared_ptr<const HolidayCalendar> calendar) {
    if (!calendar || calendar->empty()) {
        return {};
    }
    return [calendar = std::move(calendar)](
               const std::chrono::year_month_day& date) -> std::optional<std::string> {
        if (const Holiday* holiday = calendar->on(date)) {
            return "holiday " + holiday->text;
        }
        return std::nullopt;
    };
}

SilentDate silentDatesOf(std::vector<Holiday> entries) {
    return silentDatesOf(std::make_shared<const HolidayCalendar>(std::move(entries)));
}

SilentDate silentDatesOf(const config& conf) {
    return silentDatesOf(holidaysOf(conf));
}

SilentDate eitherSilent(SilentDate first, SilentDate second) {
    // Calling an empty std::function throws, so the combined lambda is built only when both can be
    // called.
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

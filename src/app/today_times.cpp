/*
 * Remembers the times of one local date and logs when that date is a holiday or a special day. A
 * call with the same date gives the stored times; another date looks them up, replaces the stored
 * ones and announces them once. The reference handed back is to that store, so a later call can
 * change what it shows.
 */
#include "app/today_times.hpp"

#include <string>
#include <vector>

namespace kolvo {

const DayTimes& TodayTimes::at(const LocalTime& now, const ConsoleLogger& log) {
    const std::chrono::year_month_day date = dateOf(now.fields);
    // Any difference counts: a clock set back to yesterday is looked up and announced again.
    if (date_ != date) {
        date_ = date;
        today_ = days_.on(date);
        announceDay(date, today_, log);
    }
    return today_;
}

void announceDay(const std::chrono::year_month_day& date, const DayTimes& times,
                 const ConsoleLogger& log) {
    switch (times.rule) {
        case DayRule::kTimetable:
            return;
        case DayRule::kHoliday:
            log.info("Holiday: the horn stays silent today",
                     {{"Date", isoDateText(date)}, {"Holiday", times.holiday->text}});
            return;
        case DayRule::kSpecial:
            if (times.special->times.empty()) {
                log.info("Special day: the horn stays silent today",
                         {{"Date", isoDateText(date)}, {"Special", times.specialDate->text}});
            } else {
                log.info("Special day: the horn follows its own times today",
                         {{"Date", isoDateText(date)},
                          {"Special", times.specialDate->text},
                          {"Times", times.special->times}});
            }
            return;
    }
}

}  // namespace kolvo

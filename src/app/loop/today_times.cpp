/*
 * Resolves the horn times of a date once, hands them out on later passes of that date, and logs a
 * line for a holiday or special day. Two memories work apart: one date says which times are held,
 * the other, with a text, says what was last announced. Only the second is carried over to a newly
 * loaded configuration.
 */
#include "app/loop/today_times.hpp"

#include <string>
#include <utility>
#include <vector>

namespace kolvo {
namespace {

// What the line of a date with these times says; empty for an ordinary date.
std::string announcement(const DayTimes& times) {
    switch (times.rule) {
        case DayRule::kTimetable:
            break;
        case DayRule::kHoliday:
            return "holiday " + times.holiday->text;
        case DayRule::kSpecial: {
            std::string text = "special " + times.specialDate->text;
            for (const std::string& time : times.special->times) {
                // The times are part of the text, so a reload that changes only them counts as
                // another line: "special D 08:00" becomes "special D 08:00 12:00".
                text += " " + time;
            }
            return text;
        }
    }
    return {};
}

}  // namespace

const DayTimes& TodayTimes::at(const LocalTime& now, const ConsoleLogger& log) {
    const std::chrono::year_month_day date = dateOf(now.fields);
    // An empty `date_` differs from every date, so the first call always resolves.
    if (date_ != date) {
        date_ = date;
        today_ = days_.on(date);
        std::string said = announcement(today_);
        if (announcedDate_ != date || announced_ != said) {
            announceDay(date, today_, log);
        }
        // Remembered for an ordinary date too, with an empty text, so a reload that makes it a
        // holiday is announced.
        announcedDate_ = date;
        announced_ = std::move(said);
    }
    return today_;
}

// Has to run before the first at(), which would otherwise write the line again. `date_` stays
// empty so that the times come from the new configuration.
void TodayTimes::continueFrom(const TodayTimes& before) {
    announcedDate_ = before.announcedDate_;
    announced_ = before.announced_;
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

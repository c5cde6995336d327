/*
 * Converts between epoch seconds and the text of an HTTP Date header, and uses both directions to
 * compare the horn's clock with this machine's. logClockDifference reads the header with
 * httpDateSeconds, stays quiet within the bound, and otherwise writes the local time with
 * httpDateText, so that both times are logged in one form. Both conversions work in UTC and share
 * the two name tables.
 */
#include "check/horn_date.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "schedule/plan.hpp"

namespace kolvo {
namespace {

// Sunday comes first because the index is compared with c_encoding(), which counts Sunday as 0.
// httpDateText also passes these entries to %s through data(), which works because each one views
// a whole string literal with its ending zero.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The number written in `text` at `at` with exactly `digits` digits.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t digits) {
    // The caller must make sure that the text reaches to at + digits. Signs and blanks are refused
    // like any other character that is no digit, and the fields of two or four digits cannot
    // overflow an int.
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

template <std::size_t N>
std::optional<int> indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> httpDateSeconds(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": every field at a fixed place.
    constexpr std::string_view kShape = "Www, DD Mon YYYY HH:MM:SS GMT";
    // The length is tested first, so that the fixed positions here and the field reads below stay
    // inside the text. kShape gives only its length, 29; its letters are not compared.
    if (text.size() != kShape.size() || text.substr(3, 2) != ", " || text[7] != ' ' ||
        text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':' ||
        text.substr(25) != " GMT") {
        return std::nullopt;
    }
    const auto weekday = indexOf(kWeekdays, text.substr(0, 3));
    const auto month = indexOf(kMonths, text.substr(8, 3));
    const auto day = digitsAt(text, 5, 2);
    const auto year = digitsAt(text, 12, 4);
    const auto hour = digitsAt(text, 17, 2);
    const auto minute = digitsAt(text, 20, 2);
    const auto second = digitsAt(text, 23, 2);
    // Second 60 is let through for a leap second. It counts into the next minute: 23:59:60 gives
    // the same instant as 00:00:00 on the following day.
    if (!weekday || !month || !day || !year || !hour || !minute || !second || *hour > 23 ||
        *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{*year}, std::chrono::month(*month + 1),
                              std::chrono::day(static_cast<unsigned>(*day))};
    // ok() must come first, because it refuses dates such as 31 February before they are turned
    // into a day count. A weekday that does not belong to the date is refused too.
    if (!date.ok() ||
        std::chrono::weekday{sys_days{date}}.c_encoding() != static_cast<unsigned>(*weekday)) {
        return std::nullopt;
    }
    // For 6 November 1994, 08:49:37, this is day 9075: 9075 * 86400 + 28800 + 2940 + 37 =
    // 784111777.
    return sys_days{date}.time_since_epoch().count() * std::int64_t{86400} + *hour * 3600 +
           *minute * 60 + *second;
}

std::string httpDateText(std::int64_t epochSeconds) {
    using namespace std::chrono;
    // Division rounds toward zero, so an instant before 1970 needs one day less unless it falls on
    // midnight. For -1 the day is 0 - 1 = -1 and the second below is 86399, which gives 23:59:59
    // on 31 December 1969.
    const sys_days days{std::chrono::days{epochSeconds / 86400 - (epochSeconds % 86400 < 0)}};
    const std::int64_t second = epochSeconds - days.time_since_epoch().count() * 86400;
    const year_month_day date{days};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  kWeekdays[std::chrono::weekday{days}.c_encoding()].data(),
                  static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1].data(),
                  static_cast<int>(date.year()), static_cast<int>(second / 3600),
                  static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
    return text;
}

void logClockDifference(std::string_view dateHeader, std::int64_t localNow,
                        const ConsoleLogger& log, const std::string& hornLabel) {
    const std::optional<std::int64_t> horn = httpDateSeconds(dateHeader);
    // A difference equal to the bound still passes: 30 s logs nothing, 31 s does.
    if (!horn || std::llabs(*horn - localNow) <= kClockDifferenceBound) {
        return;
    }
    // Rounding to the minute turns 89 s into 60 and 90 s into 120, while 45 s stays as it is.
    const std::int64_t apart = std::llabs(*horn - localNow);
    // From a minute on, to the nearest minute: 179 s apart is closer to 3 min
    // than to 2. The plan's "in 3 min" form without its "in ".
    const std::int64_t shown = apart < 60 ? apart : (apart + 30) / 60 * 60;
    // Relies on untilText starting with the three characters "in "; a change of that form would
    // cut into the amount.
    const std::string amount = untilText(shown).substr(3);
    std::vector<LogArgument> arguments{
        {"Horn's Date", std::string(dateHeader)},
        {"This machine", httpDateText(localNow)},
        {"What to do",
         std::string("compare both with a clock you trust; have a time server keep the one "
                     "that is off (the horn's settings, or this machine's)")}};
    if (!hornLabel.empty()) {
        arguments.push_back({"Horn", hornLabel});
    }
    log.info("One of the two clocks is off by " + amount, arguments);
}

}  // namespace kolvo

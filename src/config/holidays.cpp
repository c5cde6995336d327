#include "config/holidays.hpp"

#include <optional>

#include "common/quote.hpp"

namespace kolvo {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::month_day;
using std::chrono::year;
using std::chrono::year_month_day;

// Fixed-width decimal digits, or nothing when `text` holds anything else.
std::optional<int> digitsValue(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

struct DateFields {
    int year = 0;
    int month = 0;
    int day = 0;
};

// MM-DD, checked for shape only.
std::optional<DateFields> monthDayShape(std::string_view text) {
    if (text.size() != 5 || text[2] != '-') {
        return std::nullopt;
    }
    std::optional<int> m = digitsValue(text.substr(0, 2));
    std::optional<int> d = digitsValue(text.substr(3, 2));
    if (!m || !d) {
        return std::nullopt;
    }
    return DateFields{0, *m, *d};
}

// YYYY-MM-DD, checked for shape only.
std::optional<DateFields> dateShape(std::string_view text) {
    if (text.size() != 10 || text[4] != '-') {
        return std::nullopt;
    }
    std::optional<int> y = digitsValue(text.substr(0, 4));
    std::optional<DateFields> md = monthDayShape(text.substr(5));
    if (!y || !md) {
        return std::nullopt;
    }
    md->year = *y;
    return md;
}

year_month_day calendarDate(const DateFields& f) {
    return year{f.year} / month{static_cast<unsigned>(f.month)} / day{static_cast<unsigned>(f.day)};
}

constexpr std::string_view kNotAForm =
    "not a date (YYYY-MM-DD), a range (YYYY-MM-DD..YYYY-MM-DD) or a yearly date (--MM-DD)";
constexpr std::string_view kNoSuchDate = "no such date";
constexpr std::string_view kEndsBeforeStart = "the range ends before it starts";

// Reads `text` into `entry`; the reason it does not count, or nothing when it does.
std::optional<std::string_view> readHoliday(std::string_view text, Holiday& entry) {
    entry.text = std::string(text);
    if (text.substr(0, kYearlyMark.size()) == kYearlyMark) {
        std::optional<DateFields> md = monthDayShape(text.substr(kYearlyMark.size()));
        if (!md) {
            return kNotAForm;
        }
        // Checked against a leap year, so that --02-29 stands.
        const month_day when{month{static_cast<unsigned>(md->month)},
                             day{static_cast<unsigned>(md->day)}};
        if (!when.ok()) {
            return kNoSuchDate;
        }
        entry.form = HolidayForm::kYearly;
        entry.first = entry.last = year{0} / when;
        return std::nullopt;
    }
    const std::size_t mark = text.find(kRangeMark);
    const std::string_view from = text.substr(0, mark);
    const std::string_view to =
        mark == std::string_view::npos ? from : text.substr(mark + kRangeMark.size());
    std::optional<DateFields> first = dateShape(from);
    std::optional<DateFields> last = dateShape(to);
    if (!first || !last) {
        return kNotAForm;
    }
    entry.first = calendarDate(*first);
    entry.last = calendarDate(*last);
    if (!entry.first.ok() || !entry.last.ok()) {
        return kNoSuchDate;
    }
    if (entry.last < entry.first) {
        return kEndsBeforeStart;
    }
    entry.form = mark == std::string_view::npos ? HolidayForm::kDate : HolidayForm::kRange;
    return std::nullopt;
}

}  // namespace

Result<Holiday> parseHoliday(std::string_view text) {
    Holiday entry;
    const std::optional<std::string_view> fault = readHoliday(text, entry);
    if (!fault) {
        return entry;
    }
    // The entry in double quotes, then the reason: "x" is not a date ..., "x": no such date
    return Error{quoted(text) + (*fault == kNotAForm ? " is " : ": ") + std::string(*fault)};
}

std::optional<std::string> holidayFault(std::string_view text) {
    Holiday entry;
    const std::optional<std::string_view> fault = readHoliday(text, entry);
    return fault ? std::optional<std::string>(*fault) : std::nullopt;
}

HolidayList parseHolidays(const std::vector<std::string>& texts) {
    HolidayList list;
    for (const std::string& text : texts) {
        Result<Holiday> entry = parseHoliday(text);
        if (entry) {
            list.entries.push_back(std::move(entry.value()));
        } else {
            list.faults.push_back(entry.error());
        }
    }
    return list;
}

bool covers(const Holiday& entry, const year_month_day& date) {
    switch (entry.form) {
        case HolidayForm::kYearly:
            return date.month() == entry.first.month() && date.day() == entry.first.day();
        case HolidayForm::kDate:
        case HolidayForm::kRange:
            return entry.first <= date && date <= entry.last;
    }
    return false;
}

const Holiday* holidayOn(const std::vector<Holiday>& entries, const year_month_day& date) {
    for (const Holiday& entry : entries) {
        if (covers(entry, date)) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<Holiday> holidaysOf(const config& conf) {
    return conf.Holidays ? parseHolidays(*conf.Holidays).entries : std::vector<Holiday>{};
}

}  // namespace kolvo

// Why a holidays entry does not count, and the entry most likely meant: one of
// the three forms with every field at full width, the earlier date first.
#include <vector>

#include "config/holidays.hpp"
#include "findings/entry_advice.hpp"

namespace kolvo {
namespace {

std::vector<std::string_view> splitAt(std::string_view text, char mark) {
    std::vector<std::string_view> fields;
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark)) {
        fields.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    fields.push_back(text);
    return fields;
}

// One to `most` decimal digits.
bool shortNumber(std::string_view text, std::size_t most) {
    if (text.empty() || text.size() > most) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A month or a day in two digits: "5" -> "05".
std::string twoDigits(std::string_view field) {
    return field.size() == 1 ? "0" + std::string(field) : std::string(field);
}

// "M-D" as MM-DD.
std::optional<std::string> monthDay(std::string_view month, std::string_view day) {
    if (!shortNumber(month, 2) || !shortNumber(day, 2)) {
        return std::nullopt;
    }
    return twoDigits(month) + "-" + twoDigits(day);
}

// "2026-1-5", and "5.1.2026" with the day first as dotted dates are written,
// as YYYY-MM-DD.
std::optional<std::string> fullDate(std::string_view text) {
    const bool dotted = text.find('.') != std::string_view::npos;
    const std::vector<std::string_view> fields = splitAt(text, dotted ? '.' : '-');
    if (fields.size() != 3) {
        return std::nullopt;
    }
    const std::string_view year = dotted ? fields[2] : fields[0];
    const std::optional<std::string> rest =
        dotted ? monthDay(fields[1], fields[0]) : monthDay(fields[1], fields[2]);
    if (year.size() != 4 || !shortNumber(year, 4) || !rest) {
        return std::nullopt;
    }
    return std::string(year) + "-" + *rest;
}

// The entry in one of the three forms, blanks left out; nothing when it is
// none of them however written.
std::optional<std::string> meantEntry(std::string_view written) {
    std::string text;
    for (const char c : written) {
        if (c != ' ' && c != '\t') {
            text += c;
        }
    }
    const std::string_view view = text;
    if (view.starts_with(kYearlyMark)) {
        const std::vector<std::string_view> fields = splitAt(view.substr(kYearlyMark.size()), '-');
        if (fields.size() != 2) {
            return std::nullopt;
        }
        const std::optional<std::string> yearly = monthDay(fields[0], fields[1]);
        return yearly ? std::optional<std::string>(std::string(kYearlyMark) + *yearly)
                      : std::nullopt;
    }
    const std::size_t mark = view.find(kRangeMark);
    if (mark == std::string_view::npos) {
        return fullDate(view);
    }
    std::optional<std::string> first = fullDate(view.substr(0, mark));
    std::optional<std::string> last = fullDate(view.substr(mark + kRangeMark.size()));
    if (!first || !last) {
        return std::nullopt;
    }
    // YYYY-MM-DD texts sort as their dates do.
    if (*last < *first) {
        std::swap(first, last);
    }
    return *first + std::string(kRangeMark) + *last;
}

}  // namespace

std::optional<EntryAdvice> adviseHoliday(std::string_view text) {
    std::optional<std::string> why = holidayFault(text);
    if (!why) {
        return std::nullopt;
    }
    EntryAdvice advice{std::move(*why), std::nullopt};
    std::optional<std::string> meant = meantEntry(text);
    if (meant && !holidayFault(*meant)) {
        advice.write = std::move(meant);
    }
    return advice;
}

}  // namespace kolvo

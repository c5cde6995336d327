#include "config/special_days.hpp"

#include <utility>

#include "common/clock_time.hpp"
#include "common/quote.hpp"

namespace kolvo {
namespace {

constexpr std::string_view kNoDates = "no dates";
constexpr std::string_view kNoTimes = "no times (times: [] makes a silent day)";
constexpr std::string_view kNotATime = " is not a time of day (HH:MM:SS)";

// Reads `written` into `day`, or into `faults` what keeps it from being used.
void readSpecial(const SpecialEntry& written, SpecialDay& day, std::vector<SpecialFault>& faults) {
    const std::vector<std::string> none;
    const std::vector<std::string>& dates = written.Dates ? *written.Dates : none;
    if (dates.empty()) {
        faults.push_back({SpecialFaultKind::kNoDates, {}, std::string(kNoDates)});
    }
    for (const std::string& text : dates) {
        Result<Holiday> date = parseHoliday(text);
        if (date) {
            day.dates.push_back(std::move(date.value()));
        } else {
            faults.push_back({SpecialFaultKind::kBadDate, text, date.error().text});
        }
    }
    if (!written.Times) {
        faults.push_back({SpecialFaultKind::kNoTimes, {}, std::string(kNoTimes)});
        return;
    }
    for (const std::string& text : *written.Times) {
        if (const std::optional<int> second = clockTimeSeconds(text)) {
            day.times.push_back(text);
            day.seconds.push_back(*second);
        } else {
            faults.push_back(
                {SpecialFaultKind::kBadTime, text, quoted(text) + std::string(kNotATime)});
        }
    }
}

}  // namespace

std::string SpecialDay::datesText() const {
    std::string text;
    for (const Holiday& date : dates) {
        text += (text.empty() ? "" : ", ") + date.text;
    }
    return text;
}

Error IgnoredSpecialDay::error() const {
    std::string text;
    for (const SpecialFault& fault : faults) {
        text += (text.empty() ? "" : "; ") + fault.text;
    }
    return Error{std::move(text)};
}

SpecialDayList parseSpecialDays(const std::vector<SpecialEntry>& entries) {
    SpecialDayList list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SpecialDay day;
        day.number = i + 1;
        std::vector<SpecialFault> faults;
        readSpecial(entries[i], day, faults);
        if (faults.empty()) {
            list.entries.push_back(std::move(day));
        } else {
            list.ignored.push_back({day.number,
                                    entries[i].Dates.value_or(std::vector<std::string>{}),
                                    std::move(faults)});
        }
    }
    return list;
}

std::vector<SpecialDay> specialDaysOf(const config& conf) {
    return conf.Special ? parseSpecialDays(*conf.Special).entries : std::vector<SpecialDay>{};
}

std::optional<SpecialMatch> specialDayOn(const std::vector<SpecialDay>& entries,
                                         const std::chrono::year_month_day& date) {
    for (const SpecialDay& day : entries) {
        if (const Holiday* covering = holidayOn(day.dates, date)) {
            return SpecialMatch{&day, covering};
        }
    }
    return std::nullopt;
}

}  // namespace kolvo

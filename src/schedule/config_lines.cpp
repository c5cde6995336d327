#include "schedule/config_lines.hpp"

#include <string>
#include <vector>

#include "common/quote.hpp"
#include "common/redact.hpp"
#include "config/holidays.hpp"
#include "config/special_days.hpp"
#include "schedule/horn_list.hpp"
#include "schedule/password_mask.hpp"

namespace kolvo {
namespace {

// Entries of the file as a line shows them: a password masked, invisible
// characters escaped.
std::vector<std::string> shownEntries(const std::vector<std::string>& entries,
                                      const PasswordMask& mask) {
    std::vector<std::string> masked;
    masked.reserve(entries.size());
    for (const std::string& entry : entries) {
        masked.push_back(mask.value(entry));
    }
    return visibleControls(masked);
}

// One error line for each entry that does not count, then the entries that do.
void logHolidays(const std::vector<std::string>& texts, const PasswordMask& mask,
                 const ConsoleLogger& log) {
    HolidayList list = parseHolidays(texts);
    for (const Error& fault : list.faults) {
        log.error("Holiday ignored", {mask.argument({":", fault})});
    }
    std::vector<std::string> loaded;
    loaded.reserve(list.entries.size());
    for (const Holiday& entry : list.entries) {
        loaded.push_back(entry.text);
    }
    log.info("Holidays loaded", {mask.argument({"Holidays", loaded})});
}

// One error line for each entry that cannot be used, then one row for each that
// can: its dates as written, and its times or "silent".
void logSpecialDays(const std::vector<SpecialEntry>& written, const PasswordMask& mask,
                    const ConsoleLogger& log) {
    SpecialDayList list = parseSpecialDays(written);
    for (const IgnoredSpecialDay& entry : list.ignored) {
        log.error("Special day ignored", {{"Entry", std::to_string(entry.number)},
                                          {"Dates", shownEntries(entry.dates, mask)},
                                          mask.argument({":", entry.error()})});
    }
    std::vector<LogArgument> rows;
    rows.reserve(list.entries.size());
    for (const SpecialDay& day : list.entries) {
        rows.push_back(mask.argument(
            {mask.text(day.datesText()),
             day.times.empty() ? LogValue{std::string("silent")} : LogValue{day.times}}));
    }
    log.info("Special days loaded", rows);
}

// "Times", "Days", then one "API URL" for each horn the file writes, named
// "API URL (hall)" by the horn's label where it has one.
std::vector<LogArgument> loadedArguments(const config& conf, const PasswordMask& mask) {
    std::vector<LogArgument> arguments{{"Times", shownEntries(conf.Times, mask)},
                                       {"Days", shownEntries(conf.Days, mask)}};
    const std::vector<HornTarget> horns = writtenHorns(conf);
    for (const HornTarget& horn : horns) {
        const std::string label = mask.value(horn.label());
        arguments.push_back(
            {label.empty() ? std::string("API URL") : "API URL (" + visibleControls(label) + ")",
             horn.shownAddress()});
    }
    if (horns.empty()) {
        arguments.push_back({"API URL", std::string()});
    }
    return arguments;
}

}  // namespace

void logConfigLoad(const config& conf, const ConfigFile& file, const ConsoleLogger& log) {
    if (file.readError) {
        log.error("yamlFile.Get", {{":", *file.readError}});
    }
    if (file.decodeError) {
        log.error("Unmarshal", {{":", *file.decodeError}});
    }
    const PasswordMask mask(conf);
    log.info("Config loaded", loadedArguments(conf, mask));
    if (conf.Holidays) {
        logHolidays(*conf.Holidays, mask, log);
    }
    if (conf.Special) {
        logSpecialDays(*conf.Special, mask, log);
    }
}

}  // namespace kolvo

#include "schedule/config_lines.hpp"

#include <string>
#include <vector>

#include "common/quote.hpp"
#include "common/redact.hpp"
#include "config/holidays.hpp"
#include "config/special_days.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {
namespace {

// One error line for each entry that does not count, then the entries that do.
void logHolidays(const std::vector<std::string>& texts, const ConsoleLogger& log) {
    HolidayList list = parseHolidays(texts);
    for (const Error& fault : list.faults) {
        log.error("Holiday ignored", {{":", fault}});
    }
    std::vector<std::string> loaded;
    loaded.reserve(list.entries.size());
    for (const Holiday& entry : list.entries) {
        loaded.push_back(entry.text);
    }
    log.info("Holidays loaded", {{"Holidays", loaded}});
}

// One error line for each entry that cannot be used, then one row for each that
// can: its dates as written, and its times or "silent".
void logSpecialDays(const std::vector<SpecialEntry>& written, const ConsoleLogger& log) {
    SpecialDayList list = parseSpecialDays(written);
    for (const IgnoredSpecialDay& entry : list.ignored) {
        log.error("Special day ignored", {{"Entry", std::to_string(entry.number)},
                                          {"Dates", entry.dates},
                                          {":", entry.error()}});
    }
    std::vector<LogArgument> rows;
    rows.reserve(list.entries.size());
    for (const SpecialDay& day : list.entries) {
        rows.push_back({day.datesText(),
                        day.times.empty() ? LogValue{std::string("silent")} : LogValue{day.times}});
    }
    log.info("Special days loaded", rows);
}

// "Times", "Days", then one "API URL" for each horn the file writes, named
// "API URL (hall)" by the horn's label where it has one.
std::vector<LogArgument> loadedArguments(const config& conf) {
    std::vector<LogArgument> arguments{{"Times", conf.Times}, {"Days", conf.Days}};
    const std::vector<HornTarget> horns = writtenHorns(conf);
    for (const HornTarget& horn : horns) {
        const std::string label = horn.label();
        arguments.push_back(
            {label.empty() ? std::string("API URL") : "API URL (" + visibleControls(label) + ")",
             withoutPassword(horn.setting(kHornUrl))});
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
    log.info("Config loaded", loadedArguments(conf));
    if (conf.Holidays) {
        logHolidays(*conf.Holidays, log);
    }
    if (conf.Special) {
        logSpecialDays(*conf.Special, log);
    }
}

}  // namespace kolvo

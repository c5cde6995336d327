#include "schedule/config_lines.hpp"

#include <string>
#include <vector>

#include "common/redact.hpp"
#include "config/holidays.hpp"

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

}  // namespace

void logConfigLoad(const config& conf, const ConfigFile& file, const ConsoleLogger& log) {
    if (file.readError) {
        log.error("yamlFile.Get", {{":", *file.readError}});
    }
    if (file.decodeError) {
        log.error("Unmarshal", {{":", *file.decodeError}});
    }
    log.info("Config loaded", {{"Times", conf.Times},
                               {"Days", conf.Days},
                               {"API URL", withoutPassword(conf.horn(kHornUrl))}});
    if (conf.Holidays) {
        logHolidays(*conf.Holidays, log);
    }
}

}  // namespace kolvo

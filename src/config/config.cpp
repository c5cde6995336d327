#include "config/config.hpp"

#include <new>
#include <stdexcept>
#include <utility>

#include "common/redact.hpp"
#include "config/config_decode.hpp"
#include "config/file_read.hpp"
#include "config/holidays.hpp"
#include "config/special_days.hpp"
#include "console/console_logger.hpp"

namespace kolvo {
namespace {

// Looked up in the working directory, never next to the program.
constexpr const char* kConfigFile = "config.yaml";

// A file too large for memory is a read failure like any other.
FileContents readConfigFile(const std::string& path) {
    try {
        return readWholeFile(path);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return {{}, Error{"read " + path + ": out of memory"}};
}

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

}  // namespace

config& config::getConf(const ConsoleLogger& log) {
    load(kConfigFile, log);
    return *this;
}

ConfigFile config::load(const std::string& path, const ConsoleLogger& log) {
    FileContents file = readConfigFile(path);
    ConfigFile loaded;
    if (file.error) {
        log.error("yamlFile.Get", {{":", *file.error}});
        loaded.clean = false;
    }
    if (std::optional<Error> error = decodeConfig(file.bytes, *this)) {
        log.error("Unmarshal", {{":", *error}});
        loaded.clean = false;
    }
    // The credentials stay out of the log: only the address is shown, and a
    // password written into the address is masked there too.
    log.info("Config loaded",
             {{"Times", Times}, {"Days", Days}, {"API URL", withoutPassword(horn(kHornUrl))}});
    if (Holidays) {
        logHolidays(*Holidays, log);
    }
    if (Special) {
        logSpecialDays(*Special, log);
    }
    loaded.bytes = std::move(file.bytes);
    return loaded;
}

}  // namespace kolvo

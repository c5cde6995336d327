// The decoded configuration record.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kolvo {

class ConsoleLogger;

// Keys of the horn settings that the program reads.
inline constexpr const char* kHornUrl = "url";
inline constexpr const char* kHornUsername = "username";
inline constexpr const char* kHornPassword = "password";

// What reading a configuration file came to, beside the record it filled.
struct ConfigFile {
    std::string bytes;  // the file's bytes, as far as they were read
    bool clean = true;  // read whole and decoded without an error
};

// One entry of `special` as written (special_days.hpp reads it): dates on which
// its own times replace `times`.
struct SpecialEntry {
    std::optional<std::vector<std::string>> Dates;  // absent when the entry has no `dates`
    std::optional<std::vector<std::string>> Times;  // absent when the entry has no `times`

    bool operator==(const SpecialEntry&) const = default;
};

struct config {
    std::map<std::string, std::string> Horn;
    std::vector<std::string> Times;
    std::vector<std::string> Days;
    // Dates on which the horn stays silent, as written (holidays.hpp reads them);
    // absent when the file has no `holidays` key.
    std::optional<std::vector<std::string>> Holidays;
    // Dates with horn times of their own; absent when the file has no `special` key.
    std::optional<std::vector<SpecialEntry>> Special;

    // Reads config.yaml from the working directory, logs the outcome through
    // `log` and fills this record as far as it could. Never fails.
    config& getConf(const ConsoleLogger& log);

    // Reads the file at `path` the way getConf reads config.yaml, with the same
    // lines: "yamlFile.Get" and "Unmarshal" on a failure, "Config loaded", and
    // with a `holidays` key "Holiday ignored" for each entry that does not count
    // and "Holidays loaded", with a `special` key "Special day ignored" for each
    // entry that cannot be used and "Special days loaded". Fills this record as
    // far as it could. Never fails.
    ConfigFile load(const std::string& path, const ConsoleLogger& log);

    // The value of a horn key, empty text when the key is absent.
    std::string horn(const std::string& key) const;
};

}  // namespace kolvo

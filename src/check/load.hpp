// Loading a configuration file the way the program does, with the same lines,
// and telling how it went.
#pragma once

#include <string>

#include "config/config.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

struct LoadedConfig {
    config conf;
    std::string bytes;  // the file's bytes, as far as they were read
    bool clean = true;  // read whole and decoded without an error
    bool empty = true;  // nothing at all was loaded
};

// Reads and decodes `path` exactly as the program reads config.yaml, and logs
// what the program logs: "yamlFile.Get", "Unmarshal", "Config loaded" and, for
// a `holidays` key, "Holiday ignored" and "Holidays loaded".
LoadedConfig loadConfig(const std::string& path, const ConsoleLogger& log);

}  // namespace kolvo

/*
 * Loads a configuration through its own load method and keeps the result together with the file's
 * bytes and how the reading went.
 */
#include "check/load.hpp"

#include <utility>

namespace kolvo {

LoadedConfig loadConfig(const std::string& path, const ConsoleLogger& log) {
    LoadedConfig loaded;
    config& conf = loaded.conf;
    ConfigFile file = conf.load(path, log);
    loaded.bytes = std::move(file.bytes);
    loaded.clean = file.clean;
    // Must follow the load, which fills these members; Holidays and Special count as soon as they
    // are set.
    loaded.empty = conf.Horn.empty() && conf.Times.empty() && conf.Days.empty() && !conf.Holidays &&
                   !conf.Special;
    return loaded;
}

}  // namespace kolvo

#include "check/load.hpp"

#include "common/redact.hpp"
#include "config/config_decode.hpp"
#include "config/file_read.hpp"

namespace kolvo {

LoadedConfig loadConfig(const std::string& path, const ConsoleLogger& log) {
    LoadedConfig loaded;
    FileContents file = readWholeFile(path);
    if (file.error) {
        log.error("yamlFile.Get", {{":", *file.error}});
        loaded.clean = false;
    }
    config& conf = loaded.conf;
    if (std::optional<Error> error = decodeConfig(file.bytes, conf)) {
        log.error("Unmarshal", {{":", *error}});
        loaded.clean = false;
    }
    log.info("Config loaded", {{"Times", conf.Times},
                               {"Days", conf.Days},
                               {"API URL", withoutPassword(conf.horn(kHornUrl))}});
    loaded.bytes = std::move(file.bytes);
    loaded.empty = conf.Horn.empty() && conf.Times.empty() && conf.Days.empty();
    return loaded;
}

}  // namespace kolvo

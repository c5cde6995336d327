#include "config/config.hpp"

#include "common/redact.hpp"
#include "config/config_decode.hpp"
#include "config/file_read.hpp"
#include "console/console_logger.hpp"

namespace kolvo {
namespace {

// Looked up in the working directory, never next to the program.
constexpr const char* kConfigFile = "config.yaml";

}  // namespace

config& config::getConf(const ConsoleLogger& log) {
    FileContents file = readWholeFile(kConfigFile);
    if (file.error) {
        log.error("yamlFile.Get", {{":", *file.error}});
    }
    if (std::optional<Error> error = decodeConfig(file.bytes, *this)) {
        log.error("Unmarshal", {{":", *error}});
    }
    // The credentials stay out of the log: only the address is shown, and a
    // password written into the address is masked there too.
    log.info("Config loaded",
             {{"Times", Times}, {"Days", Days}, {"API URL", withoutPassword(horn(kHornUrl))}});
    return *this;
}

}  // namespace kolvo

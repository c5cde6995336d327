// Loading config.yaml again while the schedule runs: when the file changed and
// kept still (ConfigWatch), or when a reload was asked for. A file that does
// not load whole keeps what runs, so a half-saved file never silences the horn.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "app/config_watch.hpp"
#include "config/config.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// A configuration as read from its file, with the stamp taken just before.
struct LoadedFile {
    config conf;
    ConfigFile file;
    FileStamp stamp;
};

// Reads `path` with the lines of a start ("yamlFile.Get", "Unmarshal",
// "Config loaded", "Holidays loaded").
LoadedFile loadFile(const std::string& path, const ConsoleLogger& log);

class ConfigReload {
  public:
    ConfigReload(std::string path, const FileStamp& loaded)
        : path_(std::move(path)), watch_(loaded) {}

    // Once a pass. When the file changed and kept still, or `asked`: logs
    // "Loading config.yaml again" with Why ("the file changed", "a reload was
    // asked for") and the lines of loadFile, and returns what loaded whole.
    // A file that did not load whole gives nothing and the error line
    // "Config not reloaded" with Why; the caller keeps what runs.
    std::optional<LoadedFile> poll(std::chrono::nanoseconds steady, bool asked,
                                   const ConsoleLogger& log);

  private:
    std::string path_;
    ConfigWatch watch_;
};

}  // namespace kolvo

/*
 * Loads the configuration with a stamp of its file, and on each poll loads it again if a change
 * has settled or a reload was asked for, handing it out only when it loaded clean.
 */
#include "app/config_reload.hpp"

#include <utility>

#include "schedule/config_lines.hpp"

namespace kolvo {

LoadedFile loadFile(const std::string& path, const ConsoleLogger& log) {
    LoadedFile loaded;
    // Taken first: a change while reading shows as a change at the next look.
    loaded.stamp = fileStamp(path);
    loaded.file = loaded.conf.load(path);
    logConfigLoad(loaded.conf, loaded.file, log);
    return loaded;
}

std::optional<LoadedFile> ConfigReload::poll(std::chrono::nanoseconds steady, bool asked,
                                             const ConsoleLogger& log) {
    const bool changed = watch_.settledChange(fileStamp(path_), steady);
    if (!changed && !asked) {
        return std::nullopt;
    }
    log.info("Loading config.yaml again",
             {{"Why", std::string(asked ? "a reload was asked for" : "the file changed")}});
    LoadedFile next = loadFile(path_, log);
    // Recorded before the result is judged, so a file that fails is reported once and not read
    // again each pass; it is retried when its stamp changes or a reload is asked for.
    watch_.loaded(next.stamp);
    if (!next.file.clean()) {
        log.error("Config not reloaded",
                  {{"Why", std::string("the file did not load whole: the configuration loaded "
                                       "before stays in force")}});
        return std::nullopt;
    }
    return next;
}

}  // namespace kolvo

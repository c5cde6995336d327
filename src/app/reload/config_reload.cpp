#include "app/reload/config_reload.hpp"

#include <system_error>
#include <utility>

#include "findings/horn_verdict.hpp"
#include "schedule/config_lines.hpp"

namespace kolvo {
namespace {

constexpr const char* kKeptInForce = "; the configuration loaded before stays in force";

// On the loading thread: reads the file, judges it and writes its lines, a
// file that is not taken without the "Config loaded" of a file that runs.
std::pair<LoadedFile, bool> readAndJudge(const std::string& path, std::uintmax_t runningSize,
                                         const HornVerdict& verdict,
                                         const std::function<void(const LoadedFile&)>& taken,
                                         const ConsoleLogger& log) {
    LoadedFile next = readFile(path);
    if (const std::optional<std::string> why = whyNotTaken(next, runningSize, verdict)) {
        if (next.file.readError) {
            log.error("yamlFile.Get", {{":", *next.file.readError}});
        }
        if (next.file.decodeError) {
            log.error("Unmarshal", {{":", *next.file.decodeError}});
        }
        log.error("Config not reloaded", {{"Why", *why}});
        return {std::move(next), false};
    }
    logConfigLoad(next.conf, next.file, log);
    if (taken) {
        taken(next);
    }
    return {std::move(next), true};
}

}  // namespace

LoadedFile readFile(const std::string& path) {
    LoadedFile loaded;
    // Taken first: a change while reading shows as a change at the next look.
    loaded.stamp = fileStamp(path);
    loaded.file = loaded.conf.load(path);
    return loaded;
}

LoadedFile loadFile(const std::string& path, const ConsoleLogger& log) {
    LoadedFile loaded = readFile(path);
    logConfigLoad(loaded.conf, loaded.file, log);
    return loaded;
}

std::optional<std::string> whyNotTaken(const LoadedFile& next, std::uintmax_t runningSize,
                                       const HornVerdict& verdict) {
    const ConfigFile& file = next.file;
    if (file.readError) {
        return std::string("config.yaml could not be read (the yamlFile.Get line above says why)") +
               kKeptInForce;
    }
    if (file.clean() && loadedNothing(next.conf)) {
        return std::string("config.yaml is empty: perhaps it is still being saved") + kKeptInForce;
    }
    const std::string shrank =
        file.bytes.size() < runningSize ? " (it shrank: perhaps it is still being saved)" : "";
    if (file.decodeError) {
        return "config.yaml does not decode (the Unmarshal line above says where)" + shrank +
               kKeptInForce;
    }
    if (const std::optional<std::string> why = verdict ? verdict(next) : std::nullopt) {
        return "no horn could sound with it: " + *why + shrank + kKeptInForce;
    }
    return std::nullopt;
}

ConfigReload::ConfigReload(std::string path, const LoadedFile& loaded, HornVerdict verdict,
                           std::function<void(const LoadedFile&)> taken)
    : path_(std::move(path)),
      watch_(loaded.stamp),
      runningSize_(loaded.file.bytes.size()),
      verdict_(std::move(verdict)),
      taken_(std::move(taken)) {}

ConfigReload::~ConfigReload() {
    if (pending_.valid()) {
        pending_.wait();
    }
}

std::optional<LoadedFile> ConfigReload::poll(std::chrono::nanoseconds steady, bool asked,
                                             const ConsoleLogger& log) {
    if (loading()) {
        // The file being read is not looked at again until it is judged.
        askedAgain_ = askedAgain_ || asked;
        return finish(std::chrono::nanoseconds::zero());
    }
    const bool changed = watch_.settledChange(fileStamp(path_), steady);
    asked = asked || std::exchange(askedAgain_, false);
    if (!changed && !asked) {
        return std::nullopt;
    }
    noticed_ = asked ? steady : watch_.movingSince();
    start(asked, log);
    return finish(kReadWaitInPass);
}

void ConfigReload::start(bool asked, const ConsoleLogger& log) {
    log.info("Loading config.yaml again",
             {{"Why", std::string(asked ? "a reload was asked for" : "the file changed")}});
    auto job = [this, &log] { return readAndJudge(path_, runningSize_, verdict_, taken_, log); };
    try {
        pending_ = std::async(std::launch::async, job);
    } catch (const std::system_error&) {
        // No thread to be had: the next poll reads it in place.
        pending_ = std::async(std::launch::deferred, job);
    }
}

std::optional<LoadedFile> ConfigReload::finish(std::chrono::nanoseconds wait) {
    if (pending_.wait_for(wait) == std::future_status::timeout) {
        return std::nullopt;
    }
    auto [next, taken] = pending_.get();
    watch_.loaded(next.stamp);
    if (!taken) {
        return std::nullopt;
    }
    runningSize_ = next.file.bytes.size();
    next.noticed = noticed_;
    return std::move(next);
}

}  // namespace kolvo

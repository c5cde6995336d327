#include "app/reload/config_reload.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "console/line_sink.hpp"
#include "console/log_layout.hpp"
#include "findings/horn_verdict.hpp"
#include "schedule/config_lines.hpp"

namespace kolvo {

// A read on the loading thread, shared with the poll: the lines it writes are
// held here until the poll that finds it judged writes them, and a read that
// is dropped stops at its next step.
struct ConfigReload::Read final : LineSink {
    struct Line {
        LineLevel level;
        std::string message;
        std::vector<LogArgument> arguments;
    };

    std::atomic<bool> dropped{false};
    std::vector<Line> lines;  // the loading thread's until the read is judged

    void write(const LogRecord& record) override {
        lines.push_back(
            {record.level, std::string(record.message),
             std::vector<LogArgument>(record.arguments.begin(), record.arguments.end())});
    }
    ConsoleLogger holder() {
        LoggerSettings settings = programLoggerSettings();
        settings.sink = this;
        settings.showTime = false;
        settings.consoleWidth = [] { return 80; };
        return ConsoleLogger(settings);
    }
    void writeTo(const ConsoleLogger& log) const {
        for (const Line& line : lines) {
            if (line.level == LineLevel::kError) {
                log.error(line.message, line.arguments);
            } else {
                log.info(line.message, line.arguments);
            }
        }
    }
};

namespace {

constexpr const char* kKeptInForce = "; the configuration loaded before stays in force";

// On the loading thread: reads the file, judges it and writes its lines, a
// file that is not taken without the "Config loaded" of a file that runs.
// Stops between steps once the read is dropped: what it then returns is never
// used. `Read` is ConfigReload::Read, which only the class itself may name.
template <typename Read>
std::pair<LoadedFile, bool> readAndJudge(const std::string& path, const FileStamp& stamp,
                                         std::uintmax_t runningSize, const HornVerdict& verdict,
                                         const TakenLines& taken, Read& read) {
    LoadedFile next = readFile(path, stamp);
    const ConsoleLogger log = read.holder();
    const auto dropped = [&read] { return read.dropped.load(); };
    if (next.file.clean() && !dropped()) {
        next.days = std::make_shared<const HornDays>(next.conf);
    }
    if (dropped()) {
        return {std::move(next), false};
    }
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
    if (dropped()) {
        return {std::move(next), false};
    }
    logConfigLoad(next.conf, next.file, log);
    if (taken && !dropped()) {
        taken(next, log);
    }
    return {std::move(next), !dropped()};
}

}  // namespace

LoadedFile readFile(const std::string& path) {
    // Taken first: a change while reading shows as a change at the next look.
    return readFile(path, fileStamp(path));
}

LoadedFile readFile(const std::string& path, const FileStamp& stamp) {
    LoadedFile loaded;
    loaded.stamp = stamp;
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
                           TakenLines taken)
    : path_(std::move(path)),
      watch_(loaded.stamp),
      runningSize_(loaded.file.bytes.size()),
      verdict_(std::move(verdict)),
      taken_(std::move(taken)) {}

ConfigReload::~ConfigReload() {
    if (read_) {
        read_->dropped.store(true);
    }
    // A read that never got a thread of its own is never started.
    if (pending_.valid() &&
        pending_.wait_for(std::chrono::nanoseconds::zero()) != std::future_status::deferred) {
        pending_.wait();
    }
}

std::optional<LoadedFile> ConfigReload::poll(std::chrono::nanoseconds steady, bool asked,
                                             const ConsoleLogger& log) {
    // Looked at during a read too: a save meanwhile is read next.
    const bool changed = watch_.settledChange(fileStamp(path_), steady);
    if (asked && !askedAt_) {
        askedAt_ = steady;
    }
    std::optional<LoadedFile> judged;
    if (loading()) {
        judged = finish(std::chrono::nanoseconds::zero(), log);
        if (loading()) {
            return std::nullopt;
        }
    }
    if (!changed && !askedAt_) {
        return judged;
    }
    // The earliest of the save seen (settled or not: it is read now) and the request.
    std::chrono::nanoseconds noticed = askedAt_.value_or(steady);
    if (const std::optional<std::chrono::nanoseconds> seen = watch_.changeSeenAt()) {
        noticed = std::min(noticed, *seen);
    }
    start(noticed, askedAt_.has_value(), log);
    if (judged) {
        return judged;  // the next one is taken at a later pass
    }
    return finish(kReadWaitInPass, log);
}

void ConfigReload::start(std::chrono::nanoseconds noticed, bool asked, const ConsoleLogger& log) {
    log.info("Loading config.yaml again",
             {{"Why", std::string(asked ? "a reload was asked for" : "the file changed")}});
    // Taken first: a save while reading shows as a change at the next look.
    const FileStamp stamp = fileStamp(path_);
    watch_.loaded(stamp);
    askedAt_.reset();
    noticed_ = noticed;
    read_ = std::make_shared<Read>();
    auto job = [this, stamp, size = runningSize_, read = read_] {
        return readAndJudge(path_, stamp, size, verdict_, taken_, *read);
    };
    try {
        pending_ = std::async(std::launch::async, job);
    } catch (const std::system_error&) {
        // No thread to be had: the next poll reads it in place.
        pending_ = std::async(std::launch::deferred, job);
    }
}

std::optional<LoadedFile> ConfigReload::finish(std::chrono::nanoseconds wait,
                                               const ConsoleLogger& log) {
    if (pending_.wait_for(wait) == std::future_status::timeout) {
        return std::nullopt;
    }
    auto [next, taken] = pending_.get();
    read_->writeTo(log);
    read_.reset();
    if (!taken) {
        return std::nullopt;
    }
    runningSize_ = next.file.bytes.size();
    next.noticed = noticed_;
    return std::move(next);
}

}  // namespace kolvo

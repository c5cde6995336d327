#include "console/console_logger.hpp"

#include <mutex>
#include <utility>

#include "console/standard_output.hpp"
#include "console/text_style.hpp"

namespace kolvo {
namespace {

// Held only around the single write of one entry, so entries written from
// several threads never interleave.
std::mutex& consoleLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

ConsoleLogger::ConsoleLogger(LoggerSettings settings) : settings_(std::move(settings)) {}

void ConsoleLogger::info(std::string_view message,
                         const std::vector<LogArgument>& arguments) const {
    write(kLevelInfo, message, arguments);
}

void ConsoleLogger::error(std::string_view message,
                          const std::vector<LogArgument>& arguments) const {
    write(kLevelError, message, arguments);
}

std::string ConsoleLogger::layout(int level, std::string_view message,
                                  const std::vector<LogArgument>& arguments) const {
    return layoutLogLine(settings_, level, message, arguments);
}

void ConsoleLogger::write(int level, std::string_view message,
                          const std::vector<LogArgument>& arguments) const {
    if (settings_.level == kLevelOff || level < settings_.level) {
        return;
    }
    std::string entry = layout(level, message, arguments);
    if (settings_.sink != nullptr) {
        // Laid out as the console shows it, then the colour taken off: the
        // words and the line breaks are the console's own.
        const std::string plain = stripSgrSequences(entry);
        const std::string plainMessage(message);
        const std::lock_guard<std::mutex> hold(consoleLock());
        settings_.sink->write(LogRecord{level == kLevelError ? LineLevel::kError : LineLevel::kInfo,
                                        plain, plainMessage, arguments});
        return;
    }
    entry += '\n';
    TextOutput& output = settings_.output != nullptr ? *settings_.output : standardOutput();
    const std::lock_guard<std::mutex> hold(consoleLock());
    output.write(entry);
}

}  // namespace kolvo

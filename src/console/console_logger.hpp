// Structured, coloured log lines on standard output.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_sink.hpp"
#include "console/log_argument.hpp"
#include "console/text_output.hpp"
#include "console/text_style.hpp"

namespace kolvo {

enum LogLevel : int {
    kLevelOff = 0,
    kLevelTrace = 1,
    kLevelDebug = 2,
    kLevelInfo = 3,
    kLevelWarn = 4,
    kLevelError = 5,
};

struct LoggerSettings {
    int level = kLevelInfo;
    bool showTime = true;
    std::string timeFormat = "%Y-%m-%d %H:%M:%S";  // strftime layout of the time stamp
    int maxWidth = 80;
    std::map<std::string, TextStyle> keyStyles;  // filled by defaultLoggerSettings()
    TextOutput* output = nullptr;                // nullptr: standard output
    // When set, each entry is laid out without colour and handed to the sink
    // instead of being written to `output`, under the same lock, so a sink
    // never sees two entries at once.
    LineSink* sink = nullptr;
    // Test seams; empty means the real local clock / the real console width.
    std::function<std::tm()> localTime;
    std::function<int()> consoleWidth;
};

// The console's defaults: level info, time shown, width 80, the three key styles.
LoggerSettings defaultLoggerSettings();
// What the program uses everywhere: the defaults with the level lowered to trace.
LoggerSettings programLoggerSettings();

class ConsoleLogger {
  public:
    explicit ConsoleLogger(LoggerSettings settings = programLoggerSettings());

    void info(std::string_view message, const std::vector<LogArgument>& arguments = {}) const;
    void error(std::string_view message, const std::vector<LogArgument>& arguments = {}) const;

    // Lays out one entry without writing it (no trailing line feed).
    std::string layout(int level, std::string_view message,
                       const std::vector<LogArgument>& arguments) const;

  private:
    void write(int level, std::string_view message,
               const std::vector<LogArgument>& arguments) const;

    LoggerSettings settings_;
};

}  // namespace kolvo

// The layout of one log line: the logger's settings and levels, and the text
// a line is made of. Writes nothing.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_sink.hpp"
#include "console/log_argument.hpp"
#include "console/text_output.hpp"

namespace kolvo {

// A line is written when the logger's level is not off and the line's level
// is at least the logger's. The program writes info and error lines; its
// loggers are set to trace, so every line is written.
enum LogLevel : int {
    kLevelOff = 0,
    kLevelTrace = 1,
    kLevelInfo = 3,
    kLevelError = 5,
};

struct LoggerSettings {
    int level = kLevelInfo;
    bool showTime = true;
    std::string timeFormat = "%Y-%m-%d %H:%M:%S";  // strftime layout of the time stamp
    int maxWidth = 80;
    TextOutput* output = nullptr;  // nullptr: standard output
    // When set, each entry is laid out without colour and handed to the sink
    // instead of being written to `output`, under the same lock, so a sink
    // never sees two entries at once.
    LineSink* sink = nullptr;
    // Test seams; empty means the real local clock / the real console width.
    std::function<std::tm()> localTime;
    std::function<int()> consoleWidth;
};

// The console's defaults: level info, time shown, width 80.
LoggerSettings defaultLoggerSettings();
// What the program uses everywhere: the defaults with the level lowered to trace.
LoggerSettings programLoggerSettings();

// One entry laid out (no trailing line feed): grey time stamp, the level's
// label in its style, the message, then the arguments on the same line when
// everything fits, otherwise as a tree under it. Every key takes the style of
// its line's level. Only a Markup value passes the colour markup pass; the
// message, the keys and every other value are shown as they are.
std::string layoutLogLine(const LoggerSettings& settings, int level, std::string_view message,
                          const std::vector<LogArgument>& arguments);

}  // namespace kolvo

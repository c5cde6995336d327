// Where finished log lines go instead of the console: the journal, a log file and
// the event log. The logger hands each entry over whole, once.
#pragma once

#include <span>
#include <string_view>

#include "console/log_argument.hpp"

namespace kolvo {

enum class LineLevel { kInfo, kError };

struct LogRecord {
    LineLevel level = LineLevel::kInfo;
    // The entry as the console shows it without colour: time stamp, level, message
    // and arguments, detail lines included, separated by '\n', no final line feed.
    std::string_view text;
    // The message alone (the entry's first line without time stamp and level).
    std::string_view message;
    // The entry's arguments as logged (none for a line written otherwise).
    std::span<const LogArgument> arguments = {};
};

class LineSink {
  public:
    virtual ~LineSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

}  // namespace kolvo

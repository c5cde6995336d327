// Where the Windows service's log lines go: every entry to kolvo.log (without
// colour, Windows line ends, rotated), and the errors and the lines that say
// the program started and stopped also to the event log. Plain C++: the event
// log comes in as a function, so the choice is tested on every platform.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "console/line_sink.hpp"
#include "console/log_file.hpp"

namespace kolvo {

// Hands one event to the system's event log: error or information, and the text.
using EventReport = std::function<void(LineLevel level, std::string_view text)>;

// ERROR entries, "Kolvo system activated!" and "Kolvo system stopped".
bool belongsInEventLog(const LogRecord& record);

class ServiceLogSink final : public LineSink {
  public:
    ServiceLogSink(RotatingLogFile& file, EventReport eventLog);

    // The whole entry (detail lines included) to the file; to the event log too
    // when belongsInEventLog. When the file cannot be written, the entry goes
    // to the event log whatever its level, after the error event
    // "Cannot write the log file: <failure>" (once until writing works again).
    void write(const LogRecord& record) override;

  private:
    RotatingLogFile& file_;
    EventReport eventLog_;
    std::atomic<bool> fileFailing_{false};
};

}  // namespace kolvo

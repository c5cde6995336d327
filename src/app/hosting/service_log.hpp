// Where the Windows service's log lines go: every entry to kolvo.log (without
// colour, Windows line ends, rotated), and the errors and the lines that say
// the program started and stopped also to the event log. Plain C++: the event
// log comes in as a function, so the choice is tested on every platform.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "console/line_sink.hpp"
#include "console/log_file.hpp"
#include "console/log_layout.hpp"

namespace kolvo {

// Hands one event to the system's event log: error or information, and the text.
using EventReport = std::function<void(LineLevel level, std::string_view text)>;

// ERROR entries, "Kolvo system activated!" and "Kolvo system stopped".
bool belongsInEventLog(const LogRecord& record);

// The error events of a start the service refuses before it can write
// kolvo.log; it then stops with kExitCommandLineNotUnderstood or
// kExitFolderNotEntered (common/service_identity.hpp), and Windows starts it
// again after every failure, so each start says it anew:
//   "The service's command line is not understood: <arguments>. Install the
//    service again with kolvo-service.
//    Windows starts the service again 10 s after every failure; each start
//    ends here until it is installed again."
//   "The service's folder cannot be entered: <folder>: <cause>
//    Windows starts the service again 10 s after every failure; each start
//    ends here until the folder can be entered. Make the folder again, or
//    remove the service: kolvo-service uninstall [<instance>]"
// The second lines are one line each; the delay is kRestartDelayMilliseconds.
std::string commandLineRefusal(std::string_view arguments);
std::string folderRefusal(std::string_view folder, std::string_view cause,
                          std::string_view instance);

class ServiceLogSink final : public LineSink {
  public:
    // `layout` lays out the sink's own entries (time stamp and width as the
    // logger's; any colour is taken off).
    ServiceLogSink(RotatingLogFile& file, EventReport eventLog, LoggerSettings layout);

    // The whole entry (detail lines included) to the file; to the event log too
    // when belongsInEventLog. When the file cannot be written, the entry goes
    // to the event log whatever its level, after the error event
    // "Cannot write the log file: <failure>" (once until writing works again).
    // When the file could not be moved aside (RotatingLogFile::takeRotationTrouble),
    // an entry of its own follows, to the file and the event log:
    //   ERROR Cannot rename the log file
    //         ├ File: <the file that would not move>
    //         ├ Cause: <system message>
    //         └ Meanwhile: kolvo.log is written on past its limit; the rename is tried again every
    //         minute
    void write(const LogRecord& record) override;

  private:
    void writeOwn(std::string_view message, const std::vector<LogArgument>& arguments);

    RotatingLogFile& file_;
    EventReport eventLog_;
    LoggerSettings layout_;
    std::atomic<bool> fileFailing_{false};
};

}  // namespace kolvo

/*
 * Writes each record to the log file and passes some on to the event log. A flag keeps the last
 * write's outcome, so only a turn from working to failing raises the error event.
 */
#include "app/service_log.hpp"

#include <utility>

namespace kolvo {

bool belongsInEventLog(const LogRecord& record) {
    return record.level == LineLevel::kError || record.message == "Kolvo system activated!" ||
           record.message == "Kolvo system stopped";
}

ServiceLogSink::ServiceLogSink(RotatingLogFile& file, EventReport eventLog)
    : file_(file), eventLog_(std::move(eventLog)) {}

void ServiceLogSink::write(const LogRecord& record) {
    const Result<void> written = file_.append(withWindowsLineEnds(record.text));
    // One atomic step, so of two writers failing together only one sees the old state.
    const bool wasFailing = fileFailing_.exchange(!written);
    if (!written && !wasFailing) {
        eventLog_(LineLevel::kError, "Cannot write the log file: " + written.error().text);
    }
    if (!written || belongsInEventLog(record)) {
        eventLog_(record.level, record.text);
    }
}

}  // namespace kolvo

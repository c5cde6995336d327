/*
 * Routes each log record to the log file and, for chosen records or when the file fails, to the
 * event log function. write() appends to the file first, because the outcome decides what the
 * event log gets, and then asks the file for rotation trouble. writeOwn() lays that trouble out as
 * an entry and sends it back through write(), so the two call each other until
 * takeRotationTrouble() returns nothing. The refusal functions stand apart and only build text.
 */
#include "app/hosting/service_log.hpp"

#include <utility>

#include "common/service_identity.hpp"
#include "console/text_style.hpp"

namespace kolvo {

// The messages are compared whole: rewording one where it is logged would keep it out of the event
// log.
bool belongsInEventLog(const LogRecord& record) {
    return record.level == LineLevel::kError || record.message == "Kolvo system activated!" ||
           record.message == "Kolvo system stopped";
}

namespace {

std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace

namespace {

std::string restartsEachFailure() {
    // Whole seconds by integer division: 10000 ms gives "10", and so would 10500.
    return "Windows starts the service again " + std::to_string(kRestartDelayMilliseconds / 1000) +
           " s after every failure; each start ends here until ";
}

}  // namespace

std::string commandLineRefusal(std::string_view arguments) {
    return "The service's command line is not understood: " + std::string(arguments) +
           ". Install the service again with kolvo-service.\n" + restartsEachFailure() +
           "it is installed again.";
}

std::string folderRefusal(std::string_view folder, std::string_view cause,
                          std::string_view instance) {
    std::string uninstall = "kolvo-service uninstall";
    if (!instance.empty()) {
        uninstall += " " + std::string(instance);
    }
    return "The service's folder cannot be entered: " + std::string(folder) + ": " +
           std::string(cause) + "\n" + restartsEachFailure() +
           "the folder can be entered. Make the folder again, or remove the service: " + uninstall;
}

ServiceLogSink::ServiceLogSink(RotatingLogFile& file, EventReport eventLog, LoggerSettings layout)
    : file_(file), eventLog_(std::move(eventLog)), layout_(std::move(layout)) {
    layout_.sink = nullptr;
}

void ServiceLogSink::writeOwn(std::string_view message, const std::vector<LogArgument>& arguments) {
    // Colour is taken off here because write() passes the text on without stripping it.
    const std::string text =
        stripSgrSequences(layoutLogLine(layout_, kLevelError, message, arguments));
    write(LogRecord{LineLevel::kError, text, message});
}

void ServiceLogSink::write(const LogRecord& record) {
    const Result<void> written = file_.append(withWindowsLineEnds(record.text));
    // Stores the new state and returns the old one in a single step, so when several threads fail
    // at once only one finds false and sends the error event. A successful append sets it back to
    // false.
    const bool wasFailing = fileFailing_.exchange(!written);
    if (!written && !wasFailing) {
        eventLog_(LineLevel::kError, "Cannot write the log file: " + written.error().text);
    }
    if (!written || belongsInEventLog(record)) {
        eventLog_(record.level, record.text);
    }
    if (std::optional<RotationTrouble> trouble = file_.takeRotationTrouble()) {
        const std::string name = utf8Text(file_.path().filename());
        writeOwn("Cannot rename the log file",
                 {{"File", utf8Text(trouble->file)},
                  {"Cause", trouble->cause},
                  {"Meanwhile", name + " is written on past its limit; the rename is tried again "
                                       "every minute"}});
    }
}

}  // namespace kolvo

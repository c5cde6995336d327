/*
 * Checks which log entries reach the log file, which reach the Windows event log, and in what
 * form. Most tests build a RotatingLogFile in a scratch folder, pass it to a ServiceLogSink
 * together with a recorder standing in for the event log, write records, then compare the bytes on
 * disk and the recorded events. Ordinary running, a file that cannot be opened and a file that
 * cannot be renamed each get a test. The last test covers the texts a service gives when it
 * refuses to start.
 */
#include "app/hosting/service_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kolvo {
namespace {

namespace fs = std::filesystem;

struct Event {
    LineLevel level;
    std::string text;
    bool operator==(const Event&) const = default;
};

class ServiceLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture's address can come round again for a later test, so the folder is cleared
        // before use; an old kolvo.log would otherwise show up in logText().
        folder_ = fs::temp_directory_path() /
                  ("kolvo-service-log-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // The test body's locals are gone by now, so the RotatingLogFile has been destroyed before its
    // folder is removed.
    void TearDown() override { fs::remove_all(folder_); }

    // The callback captures this and must not outlive the fixture. It copies the text, since a
    // string_view does not keep its characters alive.
    EventReport recorder() {
        return [this](LineLevel level, std::string_view text) {
            events_.push_back({level, std::string(text)});
        };
    }
    // Binary mode keeps the \r\n pairs and the byte order mark as they are on disk. Tests call
    // this while the RotatingLogFile still exists, so written entries must already have reached
    // the file. A missing file gives an empty string.
    std::string logText() const {
        std::ifstream in(folder_ / "kolvo.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Laid out at a fixed time in 80 columns, as the service lays out its own entries.
    static LoggerSettings layout() {
        LoggerSettings settings = programLoggerSettings();
        // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give 2026-12; the fields left
        // at zero make the time 08:00:00.
        settings.localTime = [] {
            std::tm time{};
            time.tm_year = 126;
            time.tm_mon = 11;
            time.tm_mday = 17;
            time.tm_hour = 8;
            return time;
        };
        settings.consoleWidth = [] { return 80; };
        return settings;
    }

    fs::path folder_;
    std::vector<Event> events_;
};

const std::string kHornText =
    "2026-12-17 08:00:00 ERROR Sending HTTP request to http://horn.lan/ failed\n"
    "                      \u2514 Cause: connection refused";

TEST_F(ServiceLogTest, EveryEntryGoesToTheFileErrorsStartAndStopAlsoToTheEventLog) {
    RotatingLogFile file(folder_ / "kolvo.log", kDefaultRotateBytes);
    ServiceLogSink sink(file, recorder(), layout());
    // Each record holds its level, the laid-out text and the bare message. Only the laid-out text
    // is expected in the outputs; the bare message serves to recognise start and stop.
    const LogRecord records[] = {
        {LineLevel::kInfo, "2026-12-17 07:59:59 INFO  Config loaded", "Config loaded"},
        {LineLevel::kInfo, "2026-12-17 07:59:59 INFO  Kolvo system activated!",
         "Kolvo system activated!"},
        {LineLevel::kError, kHornText, "Sending HTTP request to http://horn.lan/ failed"},
        {LineLevel::kInfo, "2026-12-17 08:00:01 INFO  Sending HTTP request to http://horn.lan/",
         "Sending HTTP request to http://horn.lan/"},
        {LineLevel::kInfo, "2026-12-17 08:00:02 INFO  Kolvo system stopped",
         "Kolvo system stopped"},
    };
    for (const LogRecord& record : records) {
        sink.write(record);
    }
    // The mark stands once, at the head of the file. Five records make six lines, because the \n
    // inside kHornText also becomes \r\n.
    EXPECT_EQ(logText(),
              "\xEF\xBB\xBF"
              "2026-12-17 07:59:59 INFO  Config loaded\r\n"
              "2026-12-17 07:59:59 INFO  Kolvo system activated!\r\n"
              "2026-12-17 08:00:00 ERROR Sending HTTP request to http://horn.lan/ failed\r\n"
              "                      \u2514 Cause: connection refused\r\n"
              "2026-12-17 08:00:01 INFO  Sending HTTP request to http://horn.lan/\r\n"
              "2026-12-17 08:00:02 INFO  Kolvo system stopped\r\n");
    // The error's detail lines stay inside its one event.
    const std::vector<Event> expected = {
        {LineLevel::kInfo, "2026-12-17 07:59:59 INFO  Kolvo system activated!"},
        {LineLevel::kError, kHornText},
        {LineLevel::kInfo, "2026-12-17 08:00:02 INFO  Kolvo system stopped"},
    };
    EXPECT_EQ(events_, expected);
}

TEST_F(ServiceLogTest, OnlyTheWholeMessageCountsAsStartOrStop) {
    // Near misses: the first lacks the "!", the second has a "." too many.
    for (const char* message :
         {"Kolvo system activated", "Kolvo system stopped.", "Config loaded", ""}) {
        EXPECT_FALSE(belongsInEventLog({LineLevel::kInfo, message, message})) << message;
    }
    EXPECT_TRUE(belongsInEventLog({LineLevel::kError, "x", "anything"}));
}

TEST_F(ServiceLogTest, AnUnwritableFileSendsEveryEntryToTheEventLogAfterOneNotice) {
    // A folder where the file should be: it cannot be opened for writing.
    fs::create_directories(folder_ / "kolvo.log");
    RotatingLogFile file(folder_ / "kolvo.log", kDefaultRotateBytes);
    ServiceLogSink sink(file, recorder(), layout());
    sink.write({LineLevel::kInfo, "first", "first"});
    sink.write({LineLevel::kInfo, "second", "second"});
    // One notice plus two entries: the second write must not repeat the notice. ASSERT stops here
    // on a wrong count, before the indexing below.
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[0].level, LineLevel::kError);
    // rfind from position 0 tests for a prefix; the rest of the text is not compared.
    EXPECT_EQ(events_[0].text.rfind("Cannot write the log file: open ", 0), 0u) << events_[0].text;
    EXPECT_EQ(events_[1], (Event{LineLevel::kInfo, "first"}));
    EXPECT_EQ(events_[2], (Event{LineLevel::kInfo, "second"}));
}

TEST_F(ServiceLogTest, ALogFileThatCannotBeRenamedIsToldOfOnceInTheFileAndTheEventLog) {
    // Nothing is renamed on disk: moving kolvo.log reports a failure, any other move reports
    // success.
    const auto heldOpen = [](const fs::path& from, const fs::path&) {
        return from.filename() == "kolvo.log" ? std::make_error_code(std::errc::permission_denied)
                                              : std::error_code{};
    };
    // With a limit of 10 bytes, "first entry" (11 bytes before its line end) already passes it, so
    // the second write is the one that needs a rename.
    RotatingLogFile file(folder_ / "kolvo.log", 10, kKeptLogFiles,
                         {heldOpen, [] { return std::chrono::steady_clock::now(); }});
    ServiceLogSink sink(file, recorder(), layout());
    sink.write({LineLevel::kInfo, "first entry", "first entry"});
    sink.write({LineLevel::kInfo, "second entry", "second entry"});
    const std::string notice =
        "2026-12-17 08:00:00 ERROR Cannot rename the log file\n"
        "                      \u251C File: " +
        (folder_ / "kolvo.log").string() +
        "\n"
        "                      \u251C Cause: " +
        std::make_error_code(std::errc::permission_denied).message() +
        "\n"
        "                      \u2514 Meanwhile: kolvo.log is written on past its limit; the "
        "rename "
        "is tried again every minute";
    // The notice comes before the entry that set off the rename. It has no final line end of its
    // own, so withWindowsLineEnds must supply one too.
    EXPECT_EQ(logText(), std::string(kUtf8ByteOrderMark) + "first entry\r\n" +
                             withWindowsLineEnds(notice) + "second entry\r\n");
    // The file can still be written, so the two information entries stay out of the event log.
    EXPECT_EQ(events_, (std::vector<Event>{{LineLevel::kError, notice}}));
}

TEST(ServiceRefusalTest, ARefusedStartSaysItsCauseAndThatWindowsWillTryAgain) {
    EXPECT_EQ(folderRefusal("D:\\Yard", "File not found.", "yard"),
              "The service's folder cannot be entered: D:\\Yard: File not found.\n"
              "Windows starts the service again 10 s after every failure; each start ends here "
              "until the folder can be entered. Make the folder again, or remove the service: "
              "kolvo-service uninstall yard");
    // The service of kolvo.exe's folder is removed without a name.
    const std::string own = folderRefusal("C:\\Kolvo", "Access denied.", "");
    // The colon in "C:\\Kolvo" has no space after it, so rfind lands on the one before the
    // command. Comparing to the end of the string shows that nothing follows "uninstall".
    EXPECT_EQ(own.substr(own.rfind(": ")), ": kolvo-service uninstall");
    EXPECT_EQ(commandLineRefusal("--instance"),
              "The service's command line is not understood: --instance. Install the service "
              "again with kolvo-service.\n"
              "Windows starts the service again 10 s after every failure; each start ends here "
              "until it is installed again.");
}

}  // namespace
}  // namespace kolvo

#include "console/journal_sink.hpp"

#include <gtest/gtest.h>

#include "console/console_logger.hpp"

namespace kolvo {
namespace {

using Fields = std::vector<std::string>;

TEST(JournalFields, TheWholeEntryItsPriorityAndTheMessagesFirstLine) {
    const std::string entry =
        "2026-12-17 08:00:03 ERROR Missed horn time\n"
        "                      \u251C Time: 08:00:00\n"
        "                      \u2514 Cause: the program was held up";
    EXPECT_EQ(journalFields({LineLevel::kError, entry, "Missed horn time"}),
              (Fields{"MESSAGE=" + entry, "PRIORITY=3", "KOLVO_SUMMARY=Missed horn time",
                      "SYSLOG_IDENTIFIER=kolvo"}));
    EXPECT_EQ(journalFields({LineLevel::kInfo, "2026-12-17 08:00:00 INFO  Config loaded",
                             "Config loaded"})[1],
              "PRIORITY=6");
    // A message of several lines (a library's failure text) is summed up by its first.
    EXPECT_EQ(journalFields({LineLevel::kError, "x", "first\nsecond"})[2], "KOLVO_SUMMARY=first");
}

// The journal's fields of each entry a logger hands its sink.
class JournalFieldsSink : public LineSink {
  public:
    void write(const LogRecord& record) override { entries.push_back(journalFields(record)); }
    std::vector<Fields> entries;
};

TEST(JournalFields, AnEntryWithAHornArgumentCarriesItsValueInAFieldOfItsOwn) {
    JournalFieldsSink sink;
    LoggerSettings settings = defaultLoggerSettings();
    settings.level = kLevelTrace;
    settings.sink = &sink;
    const ConsoleLogger log(settings);
    log.error("Missed horn time", {{"Time", std::string("08:00:00")},
                                   {"Cause", std::string("a horn request was still running")},
                                   {"Horn", std::string("yard")}});
    log.info("Sending HTTP request to http://hall.invalid/",
             {{"Horn", std::string("horn 2")}, {"Time", std::string("08:00:00")}});
    log.info("Kolvo system activated!");
    log.error("Missed horn time", {{"Time", std::string("08:00:00")}});
    ASSERT_EQ(sink.entries.size(), 4u);
    EXPECT_EQ(sink.entries[0].size(), 5u);
    EXPECT_EQ(sink.entries[0].back(), "KOLVO_HORN=yard");
    EXPECT_EQ(sink.entries[1].back(), "KOLVO_HORN=horn 2");
    // Without the argument, the four fields alone.
    EXPECT_EQ(sink.entries[2].size(), 4u);
    EXPECT_EQ(sink.entries[3].size(), 4u);
    for (const Fields& fields : sink.entries) {
        EXPECT_EQ(fields[3], "SYSLOG_IDENTIFIER=kolvo");
    }
}

TEST(JournalStream, NamesOnlyTheFileWithThatDeviceAndInode) {
    EXPECT_TRUE(namesStream("8:1234", 8, 1234));
    EXPECT_FALSE(namesStream("8:1234", 8, 1235));
    EXPECT_FALSE(namesStream("9:1234", 8, 1234));
    EXPECT_FALSE(namesStream(nullptr, 8, 1234));
    for (const char* bad : {"", "8", "8:", ":1234", "8:1234x", "8:1234:5", "0x8:1234"}) {
        EXPECT_FALSE(namesStream(bad, 8, 1234)) << bad;
    }
}

}  // namespace
}  // namespace kolvo

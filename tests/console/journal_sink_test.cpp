#include "console/journal_sink.hpp"

#include <gtest/gtest.h>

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

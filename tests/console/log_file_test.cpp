#include "console/log_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kolvo {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            fs::temp_directory_path() / (std::string("kolvo-log-") + info->name() + "-" +
                                         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path file(const char* name) const { return folder_ / name; }

    fs::path folder_;
};

TEST(LogFileTextTest, EveryLineEndsInCarriageReturnLineFeed) {
    const std::pair<std::string, std::string> cases[] = {
        {"one line", "one line\r\n"},
        {"head\n  \u251C Time: 08:00:00\n  \u2514 Status: 200 OK",
         "head\r\n  \u251C Time: 08:00:00\r\n  \u2514 Status: 200 OK\r\n"},
        {"already\r\nwindows", "already\r\nwindows\r\n"},
        {"", "\r\n"},
        {"\n\n", "\r\n\r\n\r\n"},
        {"lone\rreturn", "lone\rreturn\r\n"},
    };
    for (const auto& [entry, expected] : cases) {
        EXPECT_EQ(withWindowsLineEnds(entry), expected) << entry;
    }
}

TEST(LogFileTextTest, RotationLimitComesFromAPositiveWholeNumberOnly) {
    EXPECT_EQ(kDefaultRotateBytes, 10u * 1024 * 1024);
    EXPECT_EQ(rotateBytesFrom(nullptr), kDefaultRotateBytes);
    EXPECT_EQ(rotateBytesFrom("4096"), 4096u);
    EXPECT_EQ(rotateBytesFrom("1"), 1u);
    for (const char* wrong :
         {"", "0", "-5", "10k", " 10", "10 ", "0x100", "99999999999999999999999"}) {
        EXPECT_EQ(rotateBytesFrom(wrong), kDefaultRotateBytes) << wrong;
    }
}

TEST(LogFileTextTest, KeptFilesAreNumberedBeforeTheExtension) {
    EXPECT_EQ(keptLogPath(fs::path("logs") / "kolvo.log", 1), fs::path("logs") / "kolvo.1.log");
    EXPECT_EQ(keptLogPath("kolvo.log", 5), fs::path("kolvo.5.log"));
}

TEST_F(LogFolder, AppendsToWhatIsThereAndFlushesEachEntry) {
    std::ofstream(file("kolvo.log"), std::ios::binary) << "older\r\n";
    RotatingLogFile log(file("kolvo.log"), 1000);
    ASSERT_TRUE(log.append("first\r\n"));
    EXPECT_EQ(contents(file("kolvo.log")), "older\r\nfirst\r\n");  // readable at once
    ASSERT_TRUE(log.append("second\r\n"));
    EXPECT_EQ(contents(file("kolvo.log")), "older\r\nfirst\r\nsecond\r\n");
}

TEST_F(LogFolder, PassingTheLimitMovesTheFilesOnAndKeepsFive) {
    RotatingLogFile log(file("kolvo.log"), 10);
    // Each entry of 12 bytes passes the limit on its own: one file per entry.
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(log.append("entry " + std::to_string(i) + "...\r\n"));
    }
    EXPECT_FALSE(fs::exists(file("kolvo.log")));  // the next entry starts it afresh
    EXPECT_EQ(contents(file("kolvo.1.log")), "entry 8...\r\n");
    EXPECT_EQ(contents(file("kolvo.5.log")), "entry 4...\r\n");
    EXPECT_FALSE(fs::exists(file("kolvo.6.log")));
    ASSERT_TRUE(log.append("entry 9\r\n"));
    EXPECT_EQ(contents(file("kolvo.log")), "entry 9\r\n");
}

TEST_F(LogFolder, AFileUnderTheLimitStaysWhole) {
    RotatingLogFile log(file("kolvo.log"), 30);
    ASSERT_TRUE(log.append("0123456789\r\n"));
    ASSERT_TRUE(log.append("0123456789\r\n"));  // 24 bytes: not past 30
    EXPECT_FALSE(fs::exists(file("kolvo.1.log")));
    ASSERT_TRUE(log.append("0123456789\r\n"));  // 36: moved on after this entry
    EXPECT_EQ(contents(file("kolvo.1.log")).size(), 36u);
    EXPECT_FALSE(fs::exists(file("kolvo.log")));
}

TEST_F(LogFolder, AFileThatCannotBeOpenedIsReportedWithItsPath) {
    RotatingLogFile log(folder_ / "missing" / "kolvo.log", 1000);
    const Result<void> result = log.append("line\r\n");
    ASSERT_FALSE(result);
    EXPECT_EQ(
        result.error().text.rfind("open " + (folder_ / "missing" / "kolvo.log").string() + ": ", 0),
        0u)
        << result.error().text;
}

}  // namespace
}  // namespace kolvo

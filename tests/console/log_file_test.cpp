#include "console/log_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/log_files.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;

using test::fileText;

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
    EXPECT_EQ(fileText(file("kolvo.log")), "older\r\nfirst\r\n");  // readable at once
    ASSERT_TRUE(log.append("second\r\n"));
    EXPECT_EQ(fileText(file("kolvo.log")), "older\r\nfirst\r\nsecond\r\n");
}

TEST_F(LogFolder, PassingTheLimitMovesTheFilesOnAndKeepsFive) {
    const std::string bom(kUtf8ByteOrderMark);
    RotatingLogFile log(file("kolvo.log"), 10);
    // Each entry of 12 bytes passes the limit on its own: one file per entry.
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(log.append("entry " + std::to_string(i) + "...\r\n"));
    }
    EXPECT_FALSE(fs::exists(file("kolvo.log")));  // the next entry starts it afresh
    EXPECT_EQ(fileText(file("kolvo.1.log")), bom + "entry 8...\r\n");
    EXPECT_EQ(fileText(file("kolvo.5.log")), bom + "entry 4...\r\n");
    for (const char* never : {"kolvo.0.log", "kolvo.6.log"}) {
        EXPECT_FALSE(fs::exists(file(never))) << never;
    }
    ASSERT_TRUE(log.append("nine\r\n"));  // 3 + 6 bytes: under the limit
    EXPECT_EQ(fileText(file("kolvo.log")), bom + "nine\r\n");
    EXPECT_FALSE(log.takeRotationTrouble());
}

TEST_F(LogFolder, AFileUnderTheLimitStaysWhole) {
    RotatingLogFile log(file("kolvo.log"), 30);
    ASSERT_TRUE(log.append("0123456789\r\n"));
    ASSERT_TRUE(log.append("0123456789\r\n"));  // 3 + 24 bytes: not past 30
    EXPECT_FALSE(fs::exists(file("kolvo.1.log")));
    ASSERT_TRUE(log.append("0123456789\r\n"));  // 39: moved on after this entry
    EXPECT_EQ(fileText(file("kolvo.1.log")).size(), 39u);
    EXPECT_FALSE(fs::exists(file("kolvo.log")));
}

TEST_F(LogFolder, OnlyANewOrEmptyFileBeginsWithTheByteOrderMark) {
    std::ofstream(file("kolvo.log"), std::ios::binary) << "older\r\n";
    std::ofstream(file("empty.log"), std::ios::binary);
    RotatingLogFile older(file("kolvo.log"), 1000);
    RotatingLogFile empty(file("empty.log"), 1000);
    RotatingLogFile fresh(file("fresh.log"), 1000);
    for (RotatingLogFile* log : {&older, &empty, &fresh}) {
        ASSERT_TRUE(log->append("line\r\n"));
        ASSERT_TRUE(log->append("line\r\n"));
    }
    EXPECT_EQ(fileText(file("kolvo.log")), "older\r\nline\r\nline\r\n");
    EXPECT_EQ(fileText(file("empty.log")), "\xEF\xBB\xBFline\r\nline\r\n");
    EXPECT_EQ(fileText(file("fresh.log")), "\xEF\xBB\xBFline\r\nline\r\n");
}

// A folder of kolvo.log and five kept files, and renames that fail for one
// file as when another program holds it open without sharing its deletion.
class HeldLogFolder : public LogFolder {
  protected:
    void SetUp() override {
        LogFolder::SetUp();
        test::fillLogFolder(file("kolvo.log"));
    }

    LogFileSystem heldOpen() {
        return {[this](const fs::path& from, const fs::path& to) {
                    if (from.filename() == held_) {
                        return std::make_error_code(std::errc::permission_denied);
                    }
                    ++renames_;
                    std::error_code error;
                    fs::rename(from, to, error);
                    return error;
                },
                [this] { return now_; }};
    }

    std::string held_;
    int renames_ = 0;
    std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

TEST(RenameCauseTest, AFileHeldByAnotherProgramIsSaidSoAndAnyOtherFailureInTheSystemsWords) {
    EXPECT_EQ(renameCause(std::make_error_code(std::errc::device_or_resource_busy)),
              "another program holds the file open without letting it be renamed");
    for (const std::errc other :
         {std::errc::permission_denied, std::errc::io_error, std::errc::no_space_on_device}) {
        const std::error_code error = std::make_error_code(other);
        EXPECT_EQ(renameCause(error), error.message());
    }
}

TEST_F(HeldLogFolder, AFileThatWillNotMoveLosesNoKeptLogAndTheRotationWaitsAMinute) {
    for (const char* held : {"kolvo.log", "kolvo.1.log", "kolvo.3.log", "kolvo.5.log"}) {
        SCOPED_TRACE(held);
        TearDown();
        SetUp();
        held_ = held;
        RotatingLogFile log(file("kolvo.log"), 10, kKeptLogFiles, heldOpen());
        ASSERT_TRUE(log.append("entry\r\n"));
        const std::optional<RotationTrouble> trouble = log.takeRotationTrouble();
        ASSERT_TRUE(trouble);
        EXPECT_EQ(trouble->file, file(held));
        EXPECT_EQ(trouble->cause, std::make_error_code(std::errc::permission_denied).message());
        test::expectNoLogLost(test::filesIn(folder_), "live\r\nentry\r\n");

        // Within the minute nothing is tried, and the trouble is told of once.
        const int tried = renames_;
        now_ += std::chrono::seconds(59);
        ASSERT_TRUE(log.append("later\r\n"));
        EXPECT_EQ(renames_, tried);
        EXPECT_FALSE(log.takeRotationTrouble());

        // Let go: the next try a minute on rotates, and only the oldest goes.
        held_.clear();
        now_ += std::chrono::seconds(1);
        ASSERT_TRUE(log.append("again\r\n"));
        EXPECT_FALSE(log.takeRotationTrouble());
        EXPECT_EQ(test::filesIn(folder_),
                  test::rotatedLogFolder("live\r\nentry\r\nlater\r\nagain\r\n"));
    }
}

TEST_F(HeldLogFolder, ATroubleIsToldAgainOnlyAfterARotationWorked) {
    held_ = "kolvo.log";
    RotatingLogFile log(file("kolvo.log"), 10, kKeptLogFiles, heldOpen());
    ASSERT_TRUE(log.append("one\r\n"));
    EXPECT_TRUE(log.takeRotationTrouble());
    now_ += std::chrono::minutes(1);
    ASSERT_TRUE(log.append("two\r\n"));  // tried again, failed again: already told
    EXPECT_FALSE(log.takeRotationTrouble());
    held_.clear();
    now_ += std::chrono::minutes(1);
    ASSERT_TRUE(log.append("three\r\n"));
    held_ = "kolvo.log";
    ASSERT_TRUE(log.append("a new file past the limit\r\n"));
    EXPECT_TRUE(log.takeRotationTrouble());
}

TEST_F(HeldLogFolder, ARotationCutShortIsTakenUpFirst) {
    // A power cut left kolvo.log renamed and the kept files not yet moved.
    fs::rename(file("kolvo.log"), file("kolvo.0.log"));
    fs::remove(file("kolvo.5.log"));
    RotatingLogFile log(file("kolvo.log"), 10, kKeptLogFiles, heldOpen());
    ASSERT_TRUE(log.append("newer than all\r\n"));
    const std::map<std::string, std::string> expected = {
        {"kolvo.1.log", std::string(kUtf8ByteOrderMark) + "newer than all\r\n"},
        {"kolvo.2.log", "live\r\n"},
        {"kolvo.3.log", "kept 1\r\n"},
        {"kolvo.4.log", "kept 2\r\n"},
        {"kolvo.5.log", "kept 3\r\n"},
    };
    EXPECT_EQ(test::filesIn(folder_), expected);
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

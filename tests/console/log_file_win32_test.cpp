// Rotation with the files held open as other programs on Windows hold them.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "console/log_file.hpp"
#include "support/log_files.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;

// Opened as a tail tool opens a log: reading, sharing reading and writing but
// not deletion, so the file cannot be renamed while it is open.
class Reader {
  public:
    explicit Reader(const fs::path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Reader() { close(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (open()) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_;
};

class HeldOpenLog : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kolvo-held-" + std::to_string(GetCurrentProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path live() const { return folder_ / "kolvo.log"; }
    LogFileSystem withClock() {
        LogFileSystem system = realLogFileSystem();
        system.now = [this] { return now_; };
        return system;
    }

    fs::path folder_;
    std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

TEST_F(HeldOpenLog, AReaderWithoutShareDeleteKeepsEveryLogAndIsNamedAsTheCause) {
    for (const char* held : {"kolvo.log", "kolvo.2.log", "kolvo.5.log"}) {
        SCOPED_TRACE(held);
        TearDown();
        SetUp();
        test::fillLogFolder(live());
        Reader reader(folder_ / held);
        ASSERT_TRUE(reader.open());
        RotatingLogFile log(live(), 10, kKeptLogFiles, withClock());
        for (const char* entry : {"entry\r\n", "more\r\n"}) {
            ASSERT_TRUE(log.append(entry));
            now_ += std::chrono::minutes(1);  // tried again each time
        }
        const std::optional<RotationTrouble> trouble = log.takeRotationTrouble();
        ASSERT_TRUE(trouble);
        EXPECT_EQ(trouble->file, folder_ / held);
        // The sharing violation, not a disk fault: the holder is the cause.
        EXPECT_EQ(trouble->cause,
                  "another program holds the file open without letting it be "
                  "renamed");
        test::expectNoLogLost(test::filesIn(folder_), "live\r\nentry\r\nmore\r\n");

        reader.close();
        ASSERT_TRUE(log.append("last\r\n"));
        EXPECT_EQ(test::filesIn(folder_),
                  test::rotatedLogFolder("live\r\nentry\r\nmore\r\nlast\r\n"));
        std::cout << held << " held: " << trouble->cause << "\n";
    }
}

}  // namespace
}  // namespace kolvo

// Standard output, console width and the platform's console facts on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/console_platform.hpp"
#include "console/display_width.hpp"
#include "console/standard_output.hpp"

namespace kolvo {
namespace {

// Standard output handed to a temporary file for the life of the object.
class StdoutToFile {
  public:
    StdoutToFile() {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        GetTempFileNameW(dir, L"kol", 0, path_);
        file_ = CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, file_);
    }
    ~StdoutToFile() {
        drainStandardOutput();  // what was written goes to the file, not to the old output
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        CloseHandle(file_);
        DeleteFileW(path_);
    }
    bool ok() const { return file_ != INVALID_HANDLE_VALUE; }
    std::string contents() const {
        drainStandardOutput();
        SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
        std::string out;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            out.append(buffer, read);
        }
        return out;
    }

  private:
    wchar_t path_[MAX_PATH] = {};
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE saved_ = nullptr;
};

TEST(StandardOutputWindowsTest, BytesGoToAFileUnchanged) {
    StdoutToFile redirect;
    ASSERT_TRUE(redirect.ok());
    const std::string text = "a\nb \xE2\x94\x82 \x1b[32m\xE6\x97\xA5\x1b[0m\n\n";
    standardOutput().write(text);
    standardOutput().write("\xFF tail\n");  // not UTF-8: still unchanged
    EXPECT_EQ(redirect.contents(), text + "\xFF tail\n");
}

TEST(StandardOutputWindowsTest, StdioIsInBinaryMode) {
    standardOutput();
    EXPECT_EQ(_setmode(_fileno(stdout), _O_BINARY), _O_BINARY);
}

TEST(ConsoleWidthWindowsTest, EightyWhenStdoutIsAFile) {
    StdoutToFile redirect;
    ASSERT_TRUE(redirect.ok());
    EXPECT_FALSE(consoleWindowWidth().has_value());
    EXPECT_EQ(consoleWidth(), 80);
}

TEST(ConsolePlatformWindowsTest, VersionNumbersAreRead) {
    std::optional<WindowsVersion> version = windowsVersionNumbers();
    ASSERT_TRUE(version.has_value());
    EXPECT_GE(version->major, 5u);
    EXPECT_GT(version->build, 0u);
    EXPECT_LE(version->build, 0xFFFFu);
}

}  // namespace
}  // namespace kolvo

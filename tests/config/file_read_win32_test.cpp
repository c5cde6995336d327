#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/file_read.hpp"
#include "config/windows_error.hpp"

namespace kolvo {
namespace {

using namespace std::string_literals;

std::wstring wide(const std::string& utf8) {
    std::wstring out(utf8.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The system's message in US English, else the default language, asked
// directly: what the error text must carry after "open <path>: ".
std::string referenceMessage(DWORD code) {
    for (DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
        char buffer[1024];
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, language, buffer, sizeof buffer, nullptr);
        if (n > 0) {
            std::string text(buffer, n);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            return text;
        }
    }
    return {};
}

// A fresh folder under the temporary directory, removed with its files.
class TempFolder {
  public:
    TempFolder() {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        path_ = std::wstring(base) + L"kolvo-read-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(GetTickCount64());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() {
        for (const auto& file : files_) {
            DeleteFileW(file.c_str());
        }
        RemoveDirectoryW(path_.c_str());
    }
    std::string utf8() const {
        std::string out(path_.size() * 4, '\0');
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, path_.data(), static_cast<int>(path_.size()),
                                out.data(), static_cast<int>(out.size()), nullptr, nullptr);
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    // Writes `bytes` to the file `name` (UTF-8) in the folder; returns its UTF-8 path.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::wstring file = path_ + L"\\" + wide(name);
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        files_.push_back(file);
        return utf8() + "\\" + name;
    }

  private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

TEST(WindowsErrorText, IsTheSystemMessageWithoutTrailingLineBreaks) {
    for (DWORD code :
         {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_PATH_NOT_FOUND}}) {
        SCOPED_TRACE(code);
        const std::string expected = referenceMessage(code);
        ASSERT_FALSE(expected.empty()) << "the system has no text for this code";
        const std::string text = windowsErrorText(code);
        EXPECT_EQ(text, expected);
        EXPECT_NE(text.back(), '\n');
        EXPECT_NE(text.back(), '\r');
    }
}

TEST(WindowsErrorText, CodeWithoutMessageIsNamedByNumber) {
    EXPECT_EQ(windowsErrorText(987654321), "winapi error #987654321");
}

TEST(ReadWholeFileWindows, MissingFileGivesOpenWithTheSystemText) {
    // Relative to the working directory, as the program opens config.yaml.
    const FileContents read = readWholeFile("kolvo-no-such-config.yaml");
    ASSERT_TRUE(read.error.has_value());
    EXPECT_EQ(read.error->text,
              "open kolvo-no-such-config.yaml: " + referenceMessage(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(read.bytes.empty());
}

TEST(ReadWholeFileWindows, MissingFolderAndFolderAsFileAreOpenErrors) {
    TempFolder folder;
    const FileContents inMissing = readWholeFile(folder.utf8() + "\\absent\\config.yaml");
    ASSERT_TRUE(inMissing.error.has_value());
    EXPECT_EQ(inMissing.error->text, "open " + folder.utf8() + "\\absent\\config.yaml: " +
                                         referenceMessage(ERROR_PATH_NOT_FOUND));

    const FileContents directory = readWholeFile(folder.utf8());
    ASSERT_TRUE(directory.error.has_value());
    EXPECT_EQ(directory.error->text.rfind("open " + folder.utf8() + ": ", 0), 0u)
        << directory.error->text;
}

TEST(ReadWholeFileWindows, BytesComeBackUnchanged) {
    TempFolder folder;
    // Line ends, a NUL and more than one read's worth of data: no text-mode translation.
    std::string bytes = "horn:\r\n  url: x\n\x1a\0tail"s;
    while (bytes.size() < 200'000) {
        bytes += static_cast<char>('a' + bytes.size() % 26);
    }
    const FileContents read = readWholeFile(folder.write("config.yaml", bytes));
    EXPECT_FALSE(read.error.has_value()) << read.error->text;
    EXPECT_EQ(read.bytes, bytes);

    const FileContents empty = readWholeFile(folder.write("empty.yaml", ""));
    EXPECT_FALSE(empty.error.has_value());
    EXPECT_TRUE(empty.bytes.empty());
}

TEST(ReadWholeFileWindows, PathIsUtf8WhateverTheCodePage) {
    TempFolder folder;
    const std::string path = folder.write("k\xc3\xb6nfig-\xe6\x97\xa5.yaml", "times: []\n");
    const FileContents read = readWholeFile(path);
    EXPECT_FALSE(read.error.has_value()) << read.error->text;
    EXPECT_EQ(read.bytes, "times: []\n");
}

}  // namespace
}  // namespace kolvo

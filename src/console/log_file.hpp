// A log file for a program that runs for years without a console: UTF-8 with a
// byte-order mark at the start of each new file, lines with Windows line ends,
// appended and flushed one entry at a time, and moved aside once the file has
// grown past a limit (kolvo.log, kolvo.1.log ... kolvo.5.log). Plain C++ on
// both platforms.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/error.hpp"

namespace kolvo {

// 10 MiB: some decades of a school-day timetable.
inline constexpr std::uintmax_t kDefaultRotateBytes = std::uintmax_t{10} << 20;
inline constexpr int kKeptLogFiles = 5;
// Names a smaller limit, in bytes, for trying the rotation out.
inline constexpr const char* kRotateBytesVariable = "KOLVO_LOG_ROTATE_BYTES";
// Written first into every new (empty) file: Windows PowerShell 5.1 reads a
// file without it in the ANSI code page.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// A rotation that failed is tried again this long after, not sooner.
inline constexpr std::chrono::seconds kRotateRetryInterval{60};

// The limit a variable's value gives: a whole number of bytes from 1 up.
// Unset (nullptr), empty, zero or anything else gives kDefaultRotateBytes.
std::uintmax_t rotateBytesFrom(const char* value);

// The entry's lines each ended by "\r\n": every '\n' becomes "\r\n", and one
// "\r\n" closes the last line. A '\r' already before a '\n' is not doubled.
std::string withWindowsLineEnds(std::string_view entry);

// kolvo.log -> kolvo.<n>.log, in the same folder.
std::filesystem::path keptLogPath(const std::filesystem::path& path, int n);

// What moving the files aside needs from the system; the defaults are the
// system's rename (log_file_posix.cpp, log_file_win32.cpp: on Windows with
// the system's own error codes, which tell a file held open by another
// program) and the steady clock. Tests put in renames that fail.
struct LogFileSystem {
    std::function<std::error_code(const std::filesystem::path& from,
                                  const std::filesystem::path& to)>
        rename;
    std::function<std::chrono::steady_clock::time_point()> now;
};
LogFileSystem realLogFileSystem();

// The text that says why a rename failed: a file that another program holds
// open (a rename that failed with std::errc::device_or_resource_busy, as
// Windows' sharing and lock violations compare)
//   "another program holds the file open without letting it be renamed"
// any other failure the system's message.
std::string renameCause(const std::error_code& error);

// A rotation that could not be done: the file that would not move, and why.
struct RotationTrouble {
    std::filesystem::path file;
    std::string cause;
};

class RotatingLogFile {
  public:
    RotatingLogFile(std::filesystem::path path, std::uintmax_t rotateBytes,
                    int kept = kKeptLogFiles, LogFileSystem system = realLogFileSystem());

    // Appends `bytes` and flushes; a file that is new or empty first gets
    // kUtf8ByteOrderMark. When the file has now passed the limit it is moved
    // aside: kolvo.log to kolvo.1.log, kolvo.1.log to kolvo.2.log and so on,
    // the oldest deleted, and the next append starts a new file.
    //
    // No kept file is ever lost to a file that cannot be moved (another
    // program holds it open without sharing its deletion): kolvo.log is
    // renamed first (to kolvo.0.log) and nothing else moves unless that
    // worked; a kept file that will not move leaves kolvo.0.log to be renamed
    // back. Until the rotation works, kolvo.log is written on past the limit
    // and the rotation is tried again at most once per kRotateRetryInterval.
    // Only a free number is ever renamed to; when every number is taken the
    // oldest waits as kolvo.6.log and is deleted once the rotation is done.
    // Safe to call from several threads.
    // Errors: "open <path>: <system message>", "write <path>".
    Result<void> append(std::string_view bytes);

    // The first failed rotation since the file last rotated (or since it was
    // opened), once: so a file held open is told of once, not at every try.
    std::optional<RotationTrouble> takeRotationTrouble();

    const std::filesystem::path& path() const { return path_; }

  private:
    Result<void> openIfClosed();
    std::optional<RotationTrouble> rotate();
    std::optional<RotationTrouble> shiftKept();
    std::optional<RotationTrouble> move(const std::filesystem::path& from,
                                        const std::filesystem::path& to);

    std::filesystem::path path_;
    std::uintmax_t rotateBytes_;
    int kept_;
    LogFileSystem system_;
    std::mutex lock_;
    std::ofstream file_;
    std::uintmax_t size_ = 0;
    std::chrono::steady_clock::time_point nextTry_{};
    bool failing_ = false;
    std::optional<RotationTrouble> trouble_;
};

}  // namespace kolvo

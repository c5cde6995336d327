// A log file for a program that runs for years without a console: lines with
// Windows line ends, appended and flushed one entry at a time, and moved aside
// once the file has grown past a limit (kolvo.log, kolvo.1.log ... kolvo.5.log).
// Plain C++ on both platforms.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace kolvo {

// 10 MiB: some decades of a school-day timetable.
inline constexpr std::uintmax_t kDefaultRotateBytes = std::uintmax_t{10} << 20;
inline constexpr int kKeptLogFiles = 5;
// Names a smaller limit, in bytes, for trying the rotation out.
inline constexpr const char* kRotateBytesVariable = "KOLVO_LOG_ROTATE_BYTES";

// The limit a variable's value gives: a whole number of bytes from 1 up.
// Unset (nullptr), empty, zero or anything else gives kDefaultRotateBytes.
std::uintmax_t rotateBytesFrom(const char* value);

// The entry's lines each ended by "\r\n": every '\n' becomes "\r\n", and one
// "\r\n" closes the last line. A '\r' already before a '\n' is not doubled.
std::string withWindowsLineEnds(std::string_view entry);

// kolvo.log -> kolvo.<n>.log, in the same folder.
std::filesystem::path keptLogPath(const std::filesystem::path& path, int n);

class RotatingLogFile {
  public:
    RotatingLogFile(std::filesystem::path path, std::uintmax_t rotateBytes,
                    int kept = kKeptLogFiles);

    // Appends `bytes` and flushes. When the file has now passed the limit, it
    // is moved to kolvo.1.log (kolvo.1.log to kolvo.2.log and so on, the
    // oldest deleted) and the next append starts a new file. A file that
    // cannot be moved (another program holds it) is kept and written on; the
    // move is tried again after the next append. Safe to call from several
    // threads. Errors: "open <path>: <system message>", "write <path>".
    Result<void> append(std::string_view bytes);

    const std::filesystem::path& path() const { return path_; }

  private:
    Result<void> openIfClosed();
    void rotate();

    std::filesystem::path path_;
    std::uintmax_t rotateBytes_;
    int kept_;
    std::mutex lock_;
    std::ofstream file_;
    std::uintmax_t size_ = 0;
};

}  // namespace kolvo

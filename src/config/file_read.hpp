// Reading a whole file: the one file-system operation the configuration needs.
// file_read_posix.cpp and file_read_win32.cpp implement it per platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/error.hpp"

namespace kolvo {

// What kept a file from being read, as a value: the text is for people.
enum class ReadFault {
    kNone,
    kMissing,       // nothing at all is at the path (nor the folder it names)
    kDanglingLink,  // a symbolic link is at the path, and nothing where it points
    kDenied,        // the account may not open it
    kNotAFile,      // a folder, a named pipe, a device or a socket
    kTooLarge,      // more than kMaxFileBytes
    kOther,         // any other failure of the system
};

// The largest file read, 16 MiB: a timetable with every second of the day and
// many thousand holidays or special days takes a few MiB. A larger file is
// refused before a byte of it is read.
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{16} << 20;

struct FileContents {
    std::string bytes;           // what was read; on a failure part-way, the bytes before it
    std::optional<Error> error;  // set when opening or reading failed
    ReadFault fault = ReadFault::kNone;
};

// Reads the file at `path` whole. A relative path is resolved by the operating
// system against the working directory. Only a regular file is read, and
// nothing blocks on what is not one: a folder, a named pipe, a device or a
// socket is refused at once with "open <path>: is a folder, not a file" (a
// named pipe, a device, a socket), a file larger than kMaxFileBytes with
// "read <path>: is <n> bytes, more than the 16777216 a configuration may
// have". Other error texts are the operation ("open" when the file did not
// open, "read" when reading failed after it did), a blank, `path` as given,
// ": " and the system's message for the failure, e.g. "open config.yaml: No
// such file or directory".
FileContents readWholeFile(const std::string& path);

// kDanglingLink when a symbolic link stands at `path`, else kMissing: for a
// file that was not found.
ReadFault missingFault(const std::string& path);

// The texts above for a refused file: what it is (kNotAFile) and its size (kTooLarge).
Error notAFileError(const std::string& path, const char* whatItIs);
Error tooLargeError(const std::string& path, std::uintmax_t size);

}  // namespace kolvo

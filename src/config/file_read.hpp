// Reading a whole file: the one file-system operation the configuration needs.
// file_read_posix.cpp and file_read_win32.cpp implement it per platform.
#pragma once

#include <optional>
#include <string>

#include "common/error.hpp"

namespace kolvo {

struct FileContents {
    std::string bytes;           // what was read; on a failure part-way, the bytes before it
    std::optional<Error> error;  // set when opening or reading failed
};

// Reads the file at `path` whole. A relative path is resolved by the operating
// system against the working directory. The error text is the operation ("open"
// when the file did not open, "read" when reading failed after it did), a blank,
// `path` as given, ": " and the system's message for the failure, e.g.
// "open config.yaml: No such file or directory".
FileContents readWholeFile(const std::string& path);

}  // namespace kolvo

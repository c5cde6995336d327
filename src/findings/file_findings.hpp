// Findings about the file itself rather than its settings: a file that is not
// where the check looked, one saved in an encoding or with indentation that
// YAML cannot read, and horn values that YAML cut short at a " #".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "findings/findings.hpp"

namespace kolvo {

// Texts of the findings below (messages, then the arguments they carry).
inline constexpr const char* kFileNotFound = "File not found";  // Folder, File, Found, Write
inline constexpr const char* kFileNotAFile = "File is not a plain file";  // File, Why, Write
inline constexpr const char* kFileTooLarge = "File is too large";         // File, Why, Write
inline constexpr const char* kFileUtf16 = "File is UTF-16 without a byte-order mark";
inline constexpr const char* kFileNotUtf8 = "File is not UTF-8";       // Line, Why, Write
inline constexpr const char* kTabIndent = "Tab used for indentation";  // Line, Why, Write

// The findings above for the file at `path`, read as `bytes` and decoded into
// `conf` (`clean`: read whole and decoded without an error; `fault`: why it
// could not be read), in this order: not found (only when nothing is at
// `path`), not a plain file (a folder, a named pipe, a device, a socket), too
// large; else, for a file that did not decode, the first of UTF-16
// without a mark, bytes that are not UTF-8, a tab in indentation; then every
// horn value cut at a comment, under horn or in an entry of horns ("Horn
// address is cut at a comment", "Horn user name ...", "Horn password ...",
// each with Line, Why and Write, and Horn where the horn has a label; the
// password itself is never shown).
std::vector<Finding> findFileProblems(const std::string& path, const config& conf,
                                      std::string_view bytes, bool clean, ReadFault fault);

}  // namespace kolvo

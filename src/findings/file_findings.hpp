// Findings about the file itself rather than its settings: a file that is not
// where the check looked, one saved in an encoding or with indentation that
// YAML cannot read, and horn values that YAML cut short at a " #".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "findings/findings.hpp"

namespace kolvo {

// Texts of the findings below (messages, then the arguments they carry).
inline constexpr const char* kFileNotFound = "File not found";  // Folder, File, Found, Write
inline constexpr const char* kFileLinkDangles =
    "File is a link to a file that is not there";                         // File, Link to, Write
inline constexpr const char* kFileNotAFile = "File is not a plain file";  // File, Why, Write
inline constexpr const char* kFileTooLarge = "File is too large";         // File, Why, Write
inline constexpr const char* kFileUtf16 = "File is UTF-16 without a byte-order mark";
inline constexpr const char* kFileNotUtf8 = "File is not UTF-8";       // Line, Why, Write
inline constexpr const char* kTabIndent = "Tab used for indentation";  // Line, Why, Write

// kolvo's own line when it cannot take its lock, a finding of kolvo-check too.
inline constexpr const char* kNoLock = "Kolvo cannot take its lock and does not run";  // Why

// kNoLock, with the cause in the system's words, when the identity kolvo locks
// the file at `path` by (config/file_identity.hpp) cannot be worked out: for
// example a folder path too long for the system ("File name too long").
std::optional<Finding> lockFinding(const std::string& path);

// The findings above for the file at `path`, read as `bytes` and decoded into
// `conf` (`clean`: read whole and decoded without an error; `fault`: why it
// could not be read), in this order: not found (only when nothing is at
// `path`), a link to a file that is not there, not a plain file (a folder, a named pipe, a device,
// a socket), too large; else, for a file that did not decode, the first of UTF-16 without a mark,
// bytes that are not UTF-8, a tab in indentation; then every horn value cut at a comment, under
// horn or in an entry of horns ("Horn address is cut at a comment", "Horn user name ...", "Horn
// password ...", each with Line, Why and Write, and Horn where the horn has a label; the password
// itself is never shown).
std::vector<Finding> findFileProblems(const std::string& path, const config& conf,
                                      std::string_view bytes, bool clean, ReadFault fault);

}  // namespace kolvo

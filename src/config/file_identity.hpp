// What one kolvo per config.yaml counts by: the real file, whatever path leads
// to it. kolvo takes its lock on it (app/lock), and kolvo-check reports a file
// whose identity cannot be worked out, since kolvo would not run on it.
#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace kolvo {

struct FileIdentity {
    // Absolute, with every symbolic link on the way and of the file itself followed.
    std::filesystem::path real;
    // The real file's folder as the file system knows it, and the file's name:
    // "MAJOR:MINOR:INODE/NAME" on Linux, the same for a folder reached through
    // two mounts; empty on Windows, where the lock stands in that folder itself.
    std::string node;
};

// The file that `file` names once every symbolic link on the way to it and of
// itself is followed: absolute, whether or not it exists. Fails when the
// working directory or a folder on the way cannot be found ("<folder>: <the
// system's words>", "the working folder: <the system's words>"), a link cannot
// be read, or links lead round in a loop ("too many levels of symbolic links").
Result<std::filesystem::path> realFileOf(const std::filesystem::path& file);

// The identity of `file` (relative to the working directory): fails as
// realFileOf does, or when the real file's folder cannot be looked at
// ("<folder>: <the system's words>").
Result<FileIdentity> fileIdentityOf(const std::filesystem::path& file);

// The node of a real file's folder (the platform half of fileIdentityOf).
Result<std::string> folderNodeOf(const std::filesystem::path& real);

}  // namespace kolvo

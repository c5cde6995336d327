#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "config/file_read.hpp"

namespace kolvo {
namespace {

Error systemError(const char* operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " +
                 std::generic_category().message(code)};
}

ReadFault faultOf(int code) {
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            return ReadFault::kMissing;
        case EACCES:
        case EPERM:
            return ReadFault::kDenied;
        default:
            return ReadFault::kOther;
    }
}

// What a file of this mode is in a line; nothing for a regular file.
const char* notAFile(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a device";
}

FileContents refused(Error error, ReadFault fault) {
    FileContents out;
    out.error = std::move(error);
    out.fault = fault;
    return out;
}

// The file behind `fd`, which is a regular file of at most kMaxFileBytes.
FileContents readOpen(int fd, const std::string& path) {
    FileContents out;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.bytes.append(buffer, static_cast<std::size_t>(n));
            if (out.bytes.size() > kMaxFileBytes) {  // it grew while being read
                return refused(tooLargeError(path, out.bytes.size()), ReadFault::kTooLarge);
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            out.error = systemError("read", path, errno);
            out.fault = faultOf(errno);
            break;
        }
    }
    return out;
}

}  // namespace

FileContents readWholeFile(const std::string& path) {
    // Looked at before it is opened: opening a named pipe or a device can wait
    // for a writer or have effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (const char* what = notAFile(info.st_mode)) {
            return refused(notAFileError(path, what), ReadFault::kNotAFile);
        }
    }
    // Never waits, even for something put in the file's place since the look above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        const ReadFault fault = faultOf(code);
        return refused(systemError("open", path, code),
                       fault == ReadFault::kMissing ? missingFault(path) : fault);
    }
    FileContents out;
    if (::fstat(fd, &info) != 0) {
        out = refused(systemError("read", path, errno), ReadFault::kOther);
    } else if (const char* what = notAFile(info.st_mode)) {
        out = refused(notAFileError(path, what), ReadFault::kNotAFile);
    } else if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
        out = refused(tooLargeError(path, static_cast<std::uintmax_t>(info.st_size)),
                      ReadFault::kTooLarge);
    } else {
        out = readOpen(fd, path);
    }
    ::close(fd);
    return out;
}

}  // namespace kolvo

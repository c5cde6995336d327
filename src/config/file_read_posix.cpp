#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "config/file_read.hpp"

namespace kolvo {
namespace {

Error systemError(const char* operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " +
                 std::generic_category().message(code)};
}

}  // namespace

FileContents readWholeFile(const std::string& path) {
    FileContents out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = systemError("open", path, errno);
        return out;
    }
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            out.error = systemError("read", path, errno);
            break;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace kolvo

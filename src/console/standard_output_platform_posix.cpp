#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/standard_output_platform.hpp"

namespace kolvo {

void prepareStandardOutput() {
    // A reader that went away must cost the text, not the process: with
    // SIGPIPE ignored a write to a closed pipe fails with EPIPE instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void writeStandardOutput(std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written > 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking standard output: wait as a blocking one would.
            pollfd entry{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&entry, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        return;  // broken or closed output: the rest of the text is lost
    }
}

}  // namespace kolvo

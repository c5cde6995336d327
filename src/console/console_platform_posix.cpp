#include <sys/ioctl.h>
#include <unistd.h>

#include "console/console_platform.hpp"

namespace kolvo {

std::optional<int> consoleWindowWidth() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return std::nullopt;
    }
    return static_cast<int>(size.ws_col);
}

// Terminals here take UTF-8 and have no code page to speak of.
std::optional<unsigned> consoleOutputCodePage() {
    return std::nullopt;
}

std::optional<WindowsVersion> windowsVersionNumbers() {
    return std::nullopt;
}

// Terminals here handle escape sequences without being asked.
bool switchConsoleEscapeMode() {
    return false;
}

}  // namespace kolvo

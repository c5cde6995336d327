#include <sys/ioctl.h>
#include <unistd.h>

#include "console/console_platform.hpp"

namespace kolvo {

std::optional<int> platformConsoleWindowWidth() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return std::nullopt;
    }
    return static_cast<int>(size.ws_col);
}

// Terminals here take UTF-8 and have no code page to speak of.
std::optional<unsigned> platformConsoleOutputCodePage() {
    return std::nullopt;
}

std::optional<WindowsVersion> platformWindowsVersion() {
    return std::nullopt;
}

// Terminals here handle escape sequences without being asked.
bool platformSwitchEscapeMode() {
    return false;
}

}  // namespace kolvo

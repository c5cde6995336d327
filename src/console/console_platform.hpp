// What the console output needs from the platform's console.
#pragma once

#include <optional>

#include "console/console_rules.hpp"

namespace kolvo {

// Width in columns of the visible window of the console on standard output;
// nothing when standard output is no console or the question fails.
std::optional<int> consoleWindowWidth();

// The console's output code page; nothing where there is none.
std::optional<unsigned> consoleOutputCodePage();

// The Windows version numbers; nothing off Windows.
std::optional<WindowsVersion> windowsVersionNumbers();

// Switches on the console's own handling of escape sequences. Returns whether
// a console took the new mode; failures are otherwise ignored.
bool switchConsoleEscapeMode();

}  // namespace kolvo

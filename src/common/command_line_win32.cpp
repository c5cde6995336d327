/*
 * Builds the list from the process's own UTF-16 command line, leaving out the program name at
 * index 0; if splitting fails, the argv bytes are taken unconverted.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/command_line.hpp"
#include "common/utf16_win32.hpp"

namespace kolvo {
std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            arguments.push_back(utf8FromUtf16(wide[i]));
        }
        // The array and its strings are one block, so one call frees both.
        LocalFree(wide);
        return arguments;
    }
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

}  // namespace kolvo

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/service_identity.hpp"
#include "common/utf16_win32.hpp"

namespace kolvo {
namespace {

// The arguments after the program's name, as Windows reads a command line.
std::vector<std::string> argumentsOf(const std::string& commandLine) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(utf16FromUtf8(commandLine).c_str(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8FromUtf16(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

TEST(ServiceStartWin32Test, WindowsReadsTheCommandLineBackAsItWasWritten) {
    for (const ServiceStart& start : {
             ServiceStart{},
             ServiceStart{"yard", "D:\\Yard"},
             ServiceStart{"hall", "D:\\Sites\\The Hall"},
             ServiceStart{"root", "D:\\"},
             ServiceStart{"unc", "\\\\server\\share\\"},
             ServiceStart{"hof", "D:\\Sites\\Hof \xC3\xBC"},
         }) {
        const std::string line = serviceCommandLine("C:\\Program Files\\Kolvo\\kolvo.exe", start);
        EXPECT_EQ(serviceStartOf(argumentsOf(line)), start) << line;
    }
}

}  // namespace
}  // namespace kolvo

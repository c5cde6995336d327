// kolvo-service.exe: installs, removes, starts, stops and shows the Windows
// service that runs kolvo.exe of its own folder: the command, and for a named
// instance its name (and, to install it, its folder).
#include <windows.h>

#include <string>
#include <vector>

#include "common/command_line.hpp"
#include "common/program_folder_win32.hpp"
#include "common/utf16_win32.hpp"
#include "service/service_manager_win32.hpp"
#include "service/service_setup.hpp"

namespace {

using namespace kolvo;

// To a console as UTF-16, whatever its code page; to a file or pipe as UTF-8.
void show(HANDLE to, const std::string& text) {
    const std::string lines = text + "\n";
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(to, &mode)) {
        std::wstring wide;
        for (wchar_t c : utf16FromUtf8(lines)) {
            if (c == L'\n') {
                wide += L'\r';
            }
            wide += c;
        }
        WriteConsoleW(to, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string crlf;
    for (char c : lines) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    WriteFile(to, crlf.data(), static_cast<DWORD>(crlf.size()), &written, nullptr);
}

// Opened by a double-click, the window would close before the text could be read.
void holdWindowIfOwn() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) {
        return;
    }
    show(GetStdHandle(STD_OUTPUT_HANDLE), "\nPress Enter to close this window.");
    wchar_t answer[8];
    DWORD read = 0;
    ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), answer, 8, &read, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const auto request = parseServiceRequest(commandLineArguments(argc, argv));
    int exitCode = 0;
    if (const auto* refused = std::get_if<ServiceArgumentError>(&request)) {
        show(GetStdHandle(STD_ERROR_HANDLE), argumentFailureMessage(*refused));
        exitCode = 2;
    } else {
        const ServiceRequest& asked = std::get<ServiceRequest>(request);
        const auto outcome = runServiceCommand(asked, programFolder());
        if (const auto* error = std::get_if<SetupError>(&outcome)) {
            show(GetStdHandle(STD_ERROR_HANDLE),
                 failureMessage(asked.command, *error, asked.instance));
            exitCode = 1;
        } else {
            show(GetStdHandle(STD_OUTPUT_HANDLE), std::get<std::string>(outcome));
        }
    }
    holdWindowIfOwn();
    return exitCode;
}

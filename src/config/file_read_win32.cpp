#include <windows.h>

#include <string>

#include "common/utf16_win32.hpp"
#include "config/file_read.hpp"
#include "config/windows_error.hpp"

namespace kolvo {
namespace {

Error systemError(const char* operation, const std::string& path, DWORD code) {
    return Error{std::string(operation) + " " + path + ": " + windowsErrorText(code)};
}

}  // namespace

FileContents readWholeFile(const std::string& path) {
    FileContents out;
    // The path is UTF-8 text: the wide call opens it whatever the ANSI code page.
    HANDLE file = CreateFileW(utf16FromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        out.error = systemError("open", path, GetLastError());
        return out;
    }
    char buffer[64 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            out.error = systemError("read", path, GetLastError());
            break;
        }
        if (n == 0) {
            break;
        }
        out.bytes.append(buffer, n);
    }
    CloseHandle(file);
    return out;
}

}  // namespace kolvo

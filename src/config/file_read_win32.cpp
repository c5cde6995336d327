#include <windows.h>

#include <string>

#include "common/utf16_win32.hpp"
#include "config/file_read.hpp"
#include "config/windows_error.hpp"

namespace kolvo {
namespace {

std::string narrow(const wchar_t* text, std::size_t size) {
    if (size == 0) {
        return {};
    }
    const int wsize = static_cast<int>(size);
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, wsize, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wsize, out.data(), length, nullptr, nullptr);
    return out;
}

// Empty when the system has no message for `code` in `language`.
std::string systemMessage(DWORD code, DWORD language) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return {};
    }
    std::size_t end = length;
    while (end > 0 && (buffer[end - 1] == L'\r' || buffer[end - 1] == L'\n')) {
        --end;
    }
    std::string text = narrow(buffer, end);
    LocalFree(buffer);
    return text;
}

Error systemError(const char* operation, const std::string& path, DWORD code) {
    return Error{std::string(operation) + " " + path + ": " + windowsErrorText(code)};
}

}  // namespace

std::string windowsErrorText(unsigned long code) {
    std::string text = systemMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.empty()) {
        text = systemMessage(code, 0);
    }
    if (text.empty()) {
        text = "winapi error #" + std::to_string(code);
    }
    return text;
}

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

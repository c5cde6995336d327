#include "config/windows_error.hpp"

#include <windows.h>

#include <string>

#include "common/utf16_win32.hpp"

namespace kolvo {
namespace {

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
    std::string text = utf8FromUtf16(std::wstring_view(buffer, end));
    LocalFree(buffer);
    return text;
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

}  // namespace kolvo

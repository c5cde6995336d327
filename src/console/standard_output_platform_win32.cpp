#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/utf16_win32.hpp"
#include "console/standard_output_platform.hpp"

namespace kolvo {
namespace {

// Characters per console write: small enough for every console host.
constexpr std::size_t kConsoleChunk = 8192;

void writeConsole(HANDLE handle, std::string_view text) {
    const std::wstring wide = utf16FromUtf8(text);
    std::size_t pos = 0;
    while (pos < wide.size()) {
        std::size_t count = std::min(kConsoleChunk, wide.size() - pos);
        // Never split a surrogate pair between two writes.
        if (pos + count < wide.size() && wide[pos + count - 1] >= 0xD800 &&
            wide[pos + count - 1] <= 0xDBFF) {
            --count;
        }
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + pos, static_cast<DWORD>(count), &written,
                           nullptr) ||
            written == 0) {
            return;
        }
        pos += written;
    }
}

void writeBytes(HANDLE handle, std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) {
            return;  // broken or closed output: the rest of the text is lost
        }
        data += written;
        left -= written;
    }
}

}  // namespace

void prepareStandardOutput() {
    // "\n" must reach the output as a lone line feed, also through stdio.
    _setmode(_fileno(stdout), _O_BINARY);
}

void writeStandardOutput(std::string_view text) {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        writeConsole(handle, text);
    } else {
        writeBytes(handle, text);
    }
}

}  // namespace kolvo

#include <windows.h>

#include "console/console_platform.hpp"

namespace kolvo {
namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif

bool addEscapeMode(HANDLE handle) {
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return false;
    }
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

std::optional<int> consoleWindowWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        return std::nullopt;
    }
    return static_cast<int>(info.srWindow.Right) - static_cast<int>(info.srWindow.Left) + 1;
}

std::optional<unsigned> consoleOutputCodePage() {
    const UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(codePage);
}

std::optional<WindowsVersion> windowsVersionNumbers() {
    // Unlike GetVersionEx, this reports the real version whatever the
    // program's manifest says.
    using GetNtVersionNumbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return std::nullopt;
    }
    FARPROC address = GetProcAddress(ntdll, "RtlGetNtVersionNumbers");
    if (address == nullptr) {
        return std::nullopt;
    }
    auto getVersion = reinterpret_cast<GetNtVersionNumbers>(reinterpret_cast<void*>(address));
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    getVersion(&major, &minor, &build);
    return WindowsVersion{major, minor, build & 0xFFFFu};
}

bool switchConsoleEscapeMode() {
    HANDLE device =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    bool switched = false;
    if (device != INVALID_HANDLE_VALUE) {
        switched = addEscapeMode(device);
        CloseHandle(device);
    }
    if (!switched) {
        switched = addEscapeMode(GetStdHandle(STD_OUTPUT_HANDLE));
    }
    return switched;
}

}  // namespace kolvo

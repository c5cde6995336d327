#include <windows.h>

#include <charconv>
#include <string>

#include "app/lock/instance_lock.hpp"
#include "config/windows_error.hpp"

namespace kolvo {
namespace {

constexpr const wchar_t* kLockFile = L"kolvo.lock";
// The locked byte lies far beyond the process id written at the start, so a
// second copy can still read the id: Windows locks forbid reading a locked range.
constexpr DWORD kLockedOffsetHigh = 0x40000000;

// No delete sharing: while a copy holds the file, neither it nor its folder
// can be removed, so no second copy can find the folder without it.
HANDLE openLockFile(const std::wstring& path) {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        // A folder this account may not write to: the file the service made still locks.
        file = CreateFileW(path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
            SetLastError(ERROR_ACCESS_DENIED);  // the cause is the folder's rights
        }
    }
    return file;
}

bool lockByte(HANDLE file) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockedOffsetHigh;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void writeProcessId(HANDLE file) {
    const std::string text = std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
        SetEndOfFile(file);
    }
}

std::optional<std::uint64_t> readProcessId(HANDLE file) {
    char text[32] = {};
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (!ReadFile(file, text, sizeof text - 1, &read, nullptr) || read == 0) {
        return std::nullopt;
    }
    std::uint64_t pid = 0;
    const auto [end, fault] = std::from_chars(text, text + read, pid);
    if (fault != std::errc{} || end == text || pid == 0) {
        return std::nullopt;
    }
    return pid;
}

std::string lockFileText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

void InstanceLock::take() {
    const std::filesystem::path path = file_.parent_path() / kLockFile;
    HANDLE held = openLockFile(path.wstring());
    if (held == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            state_ = State::kOtherProgram;  // opened by a program that shares it with none
        } else {
            fail(lockFileText(path) + ": " + windowsErrorText(error));
        }
        return;
    }
    if (lockByte(held)) {
        writeProcessId(held);
        state_ = State::kHeld;
        handles_.push_back(reinterpret_cast<std::intptr_t>(held));
        return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
        CloseHandle(held);
        fail(lockFileText(path) + ": LockFileEx: " + windowsErrorText(error));
        return;
    }
    state_ = State::kBusy;
    // The holder writes its id right after it took the lock: give it a moment.
    for (int attempt = 0; attempt < 5 && !holder_; ++attempt) {
        holder_ = readProcessId(held);
        if (!holder_) {
            Sleep(20);
        }
    }
    CloseHandle(held);
}

void InstanceLock::release(std::intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));  // closing drops the lock
}

}  // namespace kolvo

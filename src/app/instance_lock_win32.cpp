#include <windows.h>

#include <charconv>
#include <string>

#include "app/instance_lock.hpp"

namespace kolvo {
namespace {

constexpr const wchar_t* kLockFile = L"kolvo.lock";
// The locked byte lies far beyond the process id written at the start, so a
// second copy can still read the id: Windows locks forbid reading a locked range.
constexpr DWORD kLockedOffsetHigh = 0x40000000;

HANDLE openLockFile() {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(kLockFile, GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder this account may not write to: the file the service made still locks.
        file = CreateFileW(kLockFile, GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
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

}  // namespace

InstanceLock InstanceLock::acquire() {
    InstanceLock lock;
    HANDLE file = openLockFile();
    if (file == INVALID_HANDLE_VALUE) {
        return lock;
    }
    if (lockByte(file)) {
        writeProcessId(file);
        lock.state_ = State::kHeld;
        lock.handle_ = reinterpret_cast<std::intptr_t>(file);
        return lock;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
        CloseHandle(file);
        return lock;
    }
    lock.state_ = State::kBusy;
    // The holder writes its id right after it took the lock: give it a moment.
    for (int attempt = 0; attempt < 5 && !lock.holder_; ++attempt) {
        lock.holder_ = readProcessId(file);
        if (!lock.holder_) {
            Sleep(20);
        }
    }
    CloseHandle(file);
    return lock;
}

void InstanceLock::release(std::intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));  // closing drops the lock
}

}  // namespace kolvo

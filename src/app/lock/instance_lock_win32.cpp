#include <windows.h>

#include <charconv>
#include <optional>
#include <string>
#include <variant>

#include "app/lock/instance_lock.hpp"
#include "config/windows_error.hpp"

namespace kolvo {
namespace {

// The path's lock beside the real file: config.yaml.lock.
constexpr const wchar_t* kLockSuffix = L".lock";
// The locked byte lies far beyond the process id written at the start, so a
// second copy can still read the id, and far beyond the end of any config.yaml,
// so its lock keeps nobody from reading or saving it: Windows locks forbid
// reading and writing a locked range.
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

// The holder writes its id right after it took the lock: give it a moment.
std::optional<std::uint64_t> waitForProcessId(HANDLE file) {
    std::optional<std::uint64_t> holder;
    for (int attempt = 0; attempt < 5 && !holder; ++attempt) {
        holder = readProcessId(file);
        if (!holder) {
            Sleep(20);
        }
    }
    return holder;
}

// The process id in the lock file at `path`, when it can be read.
std::optional<std::uint64_t> readHolder(const std::filesystem::path& path) {
    HANDLE file =
        CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> holder = waitForProcessId(file);
    CloseHandle(file);
    return holder;
}

struct NoFileLock {};  // no file to lock: missing, unreadable or not a plain file
struct FileBusy {};
using FileTaken = std::variant<HANDLE, NoFileLock, FileBusy, Error>;

// The file's own lock, on `given` opened for reading: shared with every
// reader, writer and remover, so saving, replacing or deleting it still works.
FileTaken lockConfigFile(const std::filesystem::path& given) {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(given.wstring().c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return NoFileLock{};
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return NoFileLock{};
    }
    if (lockByte(file)) {
        return file;
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
        return FileBusy{};
    }
    return Error{lockFileText(given) + ": LockFileEx: " + windowsErrorText(error)};
}

}  // namespace

void InstanceLock::take(const std::filesystem::path& given, const FileIdentity& identity) {
    const FileTaken file = lockConfigFile(given);
    if (const Error* error = std::get_if<Error>(&file)) {
        fail(error->text);
        return;
    }
    const std::filesystem::path path =
        identity.real.parent_path() / (identity.real.filename().wstring() + kLockSuffix);
    if (std::holds_alternative<FileBusy>(file)) {
        // Only an account that may read the file can hold its lock.
        state_ = State::kBusy;
        holder_ = readHolder(path);
        return;
    }
    const bool fileHeld = std::holds_alternative<HANDLE>(file);
    if (fileHeld) {
        handles_.push_back(reinterpret_cast<std::intptr_t>(std::get<HANDLE>(file)));
    }
    HANDLE held = openLockFile(path.wstring());
    if (held == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (fileHeld) {
            // Whatever keeps the path's lock from us, no Kolvo of this file holds it:
            // that one would hold the file's own lock.
            state_ = State::kHeld;
        } else if (error == ERROR_SHARING_VIOLATION) {
            releaseAll();
            state_ = State::kOtherProgram;  // opened by a program that shares it with none
        } else {
            releaseAll();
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
        releaseAll();
        fail(lockFileText(path) + ": LockFileEx: " + windowsErrorText(error));
        return;
    }
    if (fileHeld) {
        CloseHandle(held);
        state_ = State::kHeld;  // as above: the holder runs no copy of this file
        return;
    }
    releaseAll();
    state_ = State::kBusy;
    holder_ = waitForProcessId(held);
    CloseHandle(held);
}

void InstanceLock::release(std::intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));  // closing drops the lock
}

}  // namespace kolvo

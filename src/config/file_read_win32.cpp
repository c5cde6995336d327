#include <windows.h>

#include <string>
#include <utility>

#include "common/utf16_win32.hpp"
#include "config/file_read.hpp"
#include "config/windows_error.hpp"

namespace kolvo {
namespace {

Error systemError(const char* operation, const std::string& path, DWORD code) {
    return Error{std::string(operation) + " " + path + ": " + windowsErrorText(code)};
}

ReadFault faultOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ReadFault::kMissing;
        case ERROR_ACCESS_DENIED:
            return ReadFault::kDenied;
        default:
            return ReadFault::kOther;
    }
}

FileContents refused(Error error, ReadFault fault) {
    FileContents out;
    out.error = std::move(error);
    out.fault = fault;
    return out;
}

// What an open handle is in a line; nothing for a file on a disk.
const char* notAFile(HANDLE file) {
    switch (GetFileType(file)) {
        case FILE_TYPE_DISK:
            return nullptr;
        case FILE_TYPE_PIPE:
            return "a named pipe";
        default:
            return "a device";
    }
}

// The file behind `file`, a disk file of at most kMaxFileBytes.
FileContents readOpen(HANDLE file, const std::string& path) {
    FileContents out;
    char buffer[64 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            const DWORD code = GetLastError();
            out.error = systemError("read", path, code);
            out.fault = faultOf(code);
            break;
        }
        if (n == 0) {
            break;
        }
        out.bytes.append(buffer, n);
        if (out.bytes.size() > kMaxFileBytes) {  // it grew while being read
            return refused(tooLargeError(path, out.bytes.size()), ReadFault::kTooLarge);
        }
    }
    return out;
}

}  // namespace

FileContents readWholeFile(const std::string& path) {
    // The path is UTF-8 text: the wide call opens it whatever the ANSI code page.
    const std::wstring wide = utf16FromUtf8(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return refused(notAFileError(path, "a folder"), ReadFault::kNotAFile);
    }
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        const ReadFault fault = faultOf(code);
        return refused(systemError("open", path, code),
                       fault == ReadFault::kMissing ? missingFault(path) : fault);
    }
    FileContents out;
    LARGE_INTEGER size{};
    if (const char* what = notAFile(file)) {
        out = refused(notAFileError(path, what), ReadFault::kNotAFile);
    } else if (!GetFileSizeEx(file, &size)) {
        out = refused(systemError("read", path, GetLastError()), ReadFault::kOther);
    } else if (static_cast<std::uintmax_t>(size.QuadPart) > kMaxFileBytes) {
        out = refused(tooLargeError(path, static_cast<std::uintmax_t>(size.QuadPart)),
                      ReadFault::kTooLarge);
    } else {
        out = readOpen(file, path);
    }
    CloseHandle(file);
    return out;
}

}  // namespace kolvo

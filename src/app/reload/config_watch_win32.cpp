#include <windows.h>

#include "app/reload/config_watch.hpp"
#include "common/utf16_win32.hpp"

namespace kolvo {

// The file system's own time in 100 ns steps: the C runtime's stat keeps only
// whole seconds, and an editor saves twice in one second.
FileStamp fileStamp(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(utf16FromUtf8(path).c_str(), GetFileExInfoStandard, &data)) {
        return {};
    }
    FileStamp stamp;
    stamp.exists = true;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        stamp.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    stamp.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    return stamp;
}

}  // namespace kolvo

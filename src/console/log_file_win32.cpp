#include <windows.h>

#include <filesystem>
#include <system_error>

#include "console/log_file.hpp"

namespace kolvo {

// The system's own error code, not the C library's: std::filesystem::rename
// gives "Input/output error" for a file another program holds open, where the
// code (a sharing or lock violation) tells that program is the cause.
LogFileSystem realLogFileSystem() {
    return {[](const std::filesystem::path& from, const std::filesystem::path& to) {
                if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                    return std::error_code{};
                }
                return std::error_code(static_cast<int>(GetLastError()), std::system_category());
            },
            [] { return std::chrono::steady_clock::now(); }};
}

}  // namespace kolvo

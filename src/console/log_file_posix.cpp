#include <filesystem>
#include <system_error>

#include "console/log_file.hpp"

namespace kolvo {

LogFileSystem realLogFileSystem() {
    return {[](const std::filesystem::path& from, const std::filesystem::path& to) {
                std::error_code error;
                std::filesystem::rename(from, to, error);
                return error;
            },
            [] { return std::chrono::steady_clock::now(); }};
}

}  // namespace kolvo

#include "config/file_read.hpp"

#include <filesystem>
#include <system_error>

namespace kolvo {

ReadFault missingFault(const std::string& path) {
    std::error_code fault;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, fault))
               ? ReadFault::kDanglingLink
               : ReadFault::kMissing;
}

Error notAFileError(const std::string& path, const char* whatItIs) {
    return Error{"open " + path + ": is " + whatItIs + ", not a file"};
}

Error tooLargeError(const std::string& path, std::uintmax_t size) {
    return Error{"read " + path + ": is " + std::to_string(size) + " bytes, more than the " +
                 std::to_string(kMaxFileBytes) + " a configuration may have"};
}

}  // namespace kolvo

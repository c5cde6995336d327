#include "config/file_read.hpp"

namespace kolvo {

Error notAFileError(const std::string& path, const char* whatItIs) {
    return Error{"open " + path + ": is " + whatItIs + ", not a file"};
}

Error tooLargeError(const std::string& path, std::uintmax_t size) {
    return Error{"read " + path + ": is " + std::to_string(size) + " bytes, more than the " +
                 std::to_string(kMaxFileBytes) + " a configuration may have"};
}

}  // namespace kolvo

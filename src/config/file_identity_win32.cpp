#include "config/file_identity.hpp"

namespace kolvo {

// The lock stands in the real file's folder, whatever mount reaches it: no node needed.
Result<std::string> folderNodeOf(const std::filesystem::path&) {
    return std::string();
}

}  // namespace kolvo

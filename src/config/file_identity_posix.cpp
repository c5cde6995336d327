#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/file_identity.hpp"

namespace kolvo {

Result<std::string> folderNodeOf(const std::filesystem::path& real) {
    struct stat folder {};
    if (::stat(real.parent_path().c_str(), &folder) != 0) {
        return Error{real.parent_path().string() + ": " + std::strerror(errno)};
    }
    char node[64];
    std::snprintf(node, sizeof node, "%x:%x:%llu/", major(folder.st_dev), minor(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino));
    return node + real.filename().string();
}

}  // namespace kolvo

#include "config/file_identity.hpp"

#include <system_error>

namespace kolvo {
namespace {

namespace fs = std::filesystem;

// As many links as a path may pass through before it counts as a loop (Linux's own limit).
constexpr int kMaxLinks = 40;

std::string pathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

Error pathError(const fs::path& path, const std::error_code& fault) {
    return Error{pathText(path) + ": " + fault.message()};
}

}  // namespace

Result<fs::path> realFileOf(const fs::path& file) {
    std::error_code fault;
    fs::path path = fs::absolute(file, fault);
    if (fault) {
        return Error{"the working folder: " + fault.message()};
    }
    for (int links = 0; links <= kMaxLinks; ++links) {
        const fs::path name = path.filename();
        if (name.empty() || name == "." || name == "..") {
            // A link to a folder: no file of its own, the folder is what it names.
            fs::path folder = fs::canonical(path, fault);
            return fault ? Result<fs::path>(pathError(path, fault)) : Result<fs::path>(folder);
        }
        const fs::path folder = fs::canonical(path.parent_path(), fault);
        if (fault) {
            return pathError(path.parent_path(), fault);
        }
        path = folder / name;
        if (!fs::is_symlink(fs::symlink_status(path, fault))) {
            return path;  // a file, something else, or nothing yet: this path is the file
        }
        const fs::path target = fs::read_symlink(path, fault);
        if (fault) {
            return pathError(path, fault);
        }
        path = target.is_absolute() ? target : folder / target;
    }
    return Error{pathText(file) + ": too many levels of symbolic links"};
}

Result<FileIdentity> fileIdentityOf(const fs::path& file) {
    Result<fs::path> real = realFileOf(file);
    if (!real) {
        return real.error();
    }
    Result<std::string> node = folderNodeOf(real.value());
    if (!node) {
        return node.error();
    }
    return FileIdentity{real.value(), node.value()};
}

}  // namespace kolvo

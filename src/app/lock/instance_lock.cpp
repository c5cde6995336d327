#include "app/lock/instance_lock.hpp"

#include <system_error>
#include <utility>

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

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_),
      holder_(other.holder_),
      program_(std::move(other.program_)),
      cause_(std::move(other.cause_)),
      file_(std::move(other.file_)),
      handles_(std::move(other.handles_)) {
    other.handles_.clear();
}

InstanceLock::~InstanceLock() {
    for (const std::intptr_t handle : handles_) {
        release(handle);
    }
}

InstanceLock InstanceLock::acquire(const fs::path& file) {
    InstanceLock lock;
    Result<fs::path> real = realFileOf(file);
    if (!real) {
        lock.fail(real.error().text);
        return lock;
    }
    lock.file_ = real.value();
    lock.take();
    return lock;
}

void InstanceLock::fail(std::string cause) {
    state_ = State::kFailed;
    holder_.reset();
    program_.clear();
    cause_ = std::move(cause);
}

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

}  // namespace kolvo

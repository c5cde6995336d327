/*
 * Finds the real file behind a path, leaves the locking to the platform's take(), and releases the
 * handles when the lock ends.
 */
#include "app/lock/instance_lock.hpp"

#include <utility>

namespace kolvo {
namespace fs = std::filesystem;

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_),
      holder_(other.holder_),
      program_(std::move(other.program_)),
      cause_(std::move(other.cause_)),
      file_(std::move(other.file_)),
      handles_(std::move(other.handles_)) {
    // A handle left in both objects would be closed twice.
    other.handles_.clear();
}

InstanceLock::~InstanceLock() {
    releaseAll();
}

void InstanceLock::releaseAll() {
    for (const std::intptr_t handle : handles_) {
        release(handle);
    }
    // Makes a second call do nothing: the destructor runs this again after take() has.
    handles_.clear();
}

InstanceLock InstanceLock::acquire(const fs::path& file) {
    InstanceLock lock;
    Result<FileIdentity> identity = fileIdentityOf(file);
    if (!identity) {
        lock.fail(identity.error().text);
        return lock;
    }
    // Set before take(), so file() also names the file when the lock is refused.
    lock.file_ = identity.value().real;
    lock.take(file, identity.value());
    return lock;
}

// Releases no handles: the caller calls releaseAll() first if it holds some.
void InstanceLock::fail(std::string cause) {
    state_ = State::kFailed;
    holder_.reset();
    program_.clear();
    cause_ = std::move(cause);
}

}  // namespace kolvo

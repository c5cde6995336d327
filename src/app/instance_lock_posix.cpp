#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/instance_lock.hpp"

namespace kolvo {
namespace {

// /proc/locks names a locked inode as "MAJOR:MINOR:INODE", the device numbers
// in hex of at least two digits, the inode in decimal.
std::string lockedInodeName(const struct stat& folder) {
    char text[64];
    std::snprintf(text, sizeof text, "%02x:%02x:%llu", major(folder.st_dev), minor(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino));
    return text;
}

// The process that holds the flock on `folder`, from lines such as
// "3: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; lines of waiters ("->") are skipped.
std::optional<std::uint64_t> flockHolder(const struct stat& folder) {
    std::ifstream locks("/proc/locks");
    const std::string inode = lockedInodeName(folder);
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, node;
        std::uint64_t pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK") {
            continue;
        }
        if ((fields >> mode >> access >> pid >> node) && node == inode && pid != 0) {
            return pid;
        }
    }
    return std::nullopt;
}

}  // namespace

InstanceLock InstanceLock::acquire() {
    InstanceLock lock;
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (folder < 0 || ::fstat(folder, &info) != 0) {
        if (folder >= 0) {
            ::close(folder);
        }
        return lock;
    }
    // The holder may end between the failed try and the look at /proc/locks:
    // then the lock is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            lock.state_ = State::kHeld;
            lock.holder_.reset();
            lock.handle_ = folder;
            return lock;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            lock.state_ = State::kUnguarded;  // a file system without flock
            lock.holder_.reset();
            break;
        }
        lock.state_ = State::kBusy;
        lock.holder_ = flockHolder(info);
        if (lock.holder_) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(folder);
    return lock;
}

void InstanceLock::release(std::intptr_t handle) {
    ::close(static_cast<int>(handle));  // closing drops the flock
}

}  // namespace kolvo

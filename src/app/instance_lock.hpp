// One kolvo per folder: a second copy started on the same config.yaml would
// sound every horn twice. The running copy holds a lock that the operating
// system drops when the process ends in any way (a crash, SIGKILL, taskkill),
// so no stale lock is ever left behind.
//
// Linux: an exclusive flock on the working directory itself, held open. The
// folder is found by its device and inode, whatever the path that led there;
// nothing is written, so a root-owned /etc/kolvo works for the user kolvo too.
// The holder's process id is read from /proc/locks.
// Windows: an exclusive LockFileEx on the file "kolvo.lock" in the working
// directory, created when missing and holding the holder's process id. A
// folder where that file can neither be created nor opened runs unguarded.
#pragma once

#include <cstdint>
#include <optional>

namespace kolvo {

class InstanceLock {
  public:
    enum class State {
        kHeld,       // this process runs the folder
        kBusy,       // another process does: end without sending anything
        kUnguarded,  // the platform gave no lock (no such means here): run all the same
    };

    // Takes the lock of the working directory, without waiting.
    static InstanceLock acquire();

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    ~InstanceLock();  // releases a held lock

    State state() const { return state_; }
    // The process id of the copy that holds the lock, when busy and it could be told.
    std::optional<std::uint64_t> holder() const { return holder_; }

  private:
    InstanceLock() = default;
    static void release(std::intptr_t handle);

    State state_ = State::kUnguarded;
    std::optional<std::uint64_t> holder_;
    std::intptr_t handle_ = -1;  // the platform's handle while held
};

}  // namespace kolvo

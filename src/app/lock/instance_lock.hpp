// One kolvo per config.yaml: a second copy started on the same file would
// sound every horn twice. The running copy holds a lock that the operating
// system drops when the process ends in any way (a crash, SIGKILL, taskkill),
// so no stale lock is ever left behind. A copy that cannot take the lock does
// not run: it never sounds unguarded.
//
// The file counts by its real path: every symbolic link on the way to it is
// followed (the folder's and config.yaml's own), so two folders whose
// config.yaml is one file share one lock, and so does a folder deleted and
// made again at the same path while a copy still runs from the old one.
//
// Linux: a listening Unix socket in the abstract namespace, named after the
// real path ("kolvo/file/" and its SHA-256) and another after the real
// folder's device and inode ("kolvo/folder/MAJOR:MINOR:INODE", for a folder
// reached through two mounts). Nothing is written to any file system, so a
// read-only /etc/kolvo works for the user kolvo too; the holder's process id
// comes from the socket's peer credentials.
// Windows: an exclusive LockFileEx on the file "kolvo.lock" in the folder of
// the real config.yaml, created when missing, holding the holder's process id,
// and open without delete sharing, so neither it nor its folder can be removed
// while it is held.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace kolvo {

class InstanceLock {
  public:
    enum class State {
        kHeld,          // this process runs the file
        kBusy,          // another Kolvo does: end without sending anything
        kOtherProgram,  // a program that is not Kolvo holds the lock: end too
        kFailed,        // the lock could not be taken (cause()): end too
    };

    // Takes the lock of `file` (relative to the working directory), without waiting.
    static InstanceLock acquire(const std::filesystem::path& file);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    ~InstanceLock();  // releases a held lock

    State state() const { return state_; }
    // The process id of the holder, when busy or held by another program and it could be told.
    std::optional<std::uint64_t> holder() const { return holder_; }
    // The holder's program name, when held by another program and it could be read.
    const std::string& program() const { return program_; }
    // Why the lock could not be taken, in the system's words (kFailed only).
    const std::string& cause() const { return cause_; }
    // The real file the lock stands for; empty when it could not be worked out.
    const std::filesystem::path& file() const { return file_; }

  private:
    InstanceLock() = default;
    // Takes the lock of file_, the real file: each platform its own way.
    void take();
    void fail(std::string cause);
    static void release(std::intptr_t handle);

    State state_ = State::kFailed;
    std::optional<std::uint64_t> holder_;
    std::string program_;
    std::string cause_;
    std::filesystem::path file_;
    std::vector<std::intptr_t> handles_;  // the platform's handles while held
};

// The file that `file` names once every symbolic link on the way to it and of
// itself is followed: absolute, whether or not it exists. Fails when the
// working directory or a folder on the way cannot be found ("<folder>: <the
// system's words>"), a link cannot be read, or links lead round in a loop
// ("too many levels of symbolic links").
Result<std::filesystem::path> realFileOf(const std::filesystem::path& file);

}  // namespace kolvo

// One kolvo per config.yaml: a second copy started on the same file would
// sound every horn twice. The running copy holds a lock that the operating
// system drops when the process ends in any way (a crash, SIGKILL, taskkill),
// so no stale lock is ever left behind. A copy that cannot take the lock does
// not run: it never sounds unguarded.
//
// The lock counts by the real file (config/file_identity.hpp): two folders
// whose config.yaml is one file share it, two files in one folder each have
// their own, and so does a folder deleted and made again at the same path
// while a copy still runs from the old one.
//
// It has two parts. The file's own lock is taken on config.yaml itself, so
// only an account that may read the file can hold it: on Linux a flock(2) on
// it, on Windows an exclusive LockFileEx on one byte far beyond its end (reads
// and saves are not hindered). The path's lock stands for the file while it is
// missing, and after a save that put a new file in its place:
// Linux: listening Unix sockets in the abstract namespace named after the real
// path and after the folder's node with the file's name (lockNamesOf); nothing
// is written to any file system, and the holder's process id and account come
// from the socket's peer credentials. A name held by a process of another
// account (neither this one nor root) is never taken for Kolvo: while the
// file's own lock is held it is passed over, else it keeps this copy out.
// Windows: an exclusive LockFileEx on the file "<name>.lock" beside the real
// file (config.yaml.lock), created when missing, holding the holder's process
// id, and open without delete sharing, so neither it nor its folder can be
// removed while it is held; held by a program that is not Kolvo while the
// file's own lock is held, it is passed over too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "config/file_identity.hpp"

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
    // Takes the lock of `identity`, the real file reached as `given`: each platform its own way.
    void take(const std::filesystem::path& given, const FileIdentity& identity);
    void fail(std::string cause);
    void releaseAll();
    static void release(std::intptr_t handle);

    State state_ = State::kFailed;
    std::optional<std::uint64_t> holder_;
    std::string program_;
    std::string cause_;
    std::filesystem::path file_;
    std::vector<std::intptr_t> handles_;  // the platform's handles while held
};

// The names of the path's lock on Linux: "kolvo/file/" and the SHA-256 of the
// real path, and, when the identity has a node, "kolvo/node/" and the SHA-256
// of the node.
std::vector<std::string> lockNamesOf(const FileIdentity& identity);

}  // namespace kolvo

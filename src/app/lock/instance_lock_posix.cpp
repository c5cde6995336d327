#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "app/lock/instance_lock.hpp"
#include "horn/digest_challenge.hpp"
#include "horn/digest_response.hpp"

namespace kolvo {
namespace {

// Copies that try the name of a running one queue on its socket, never
// accepted, until it ends: a few at most; the others still see it busy.
constexpr int kQueuedCopies = 4;

std::string systemText(const char* step, int error) {
    return std::string(step) + ": " + std::strerror(error);
}

socklen_t abstractAddress(const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the name lies in the abstract namespace, in no folder.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Who holds a lock: process id and account, each when it could be told.
struct Holder {
    std::optional<std::uint64_t> process;
    std::optional<uid_t> account;
};

// Only a process of this account or root counts as a Kolvo that may hold the
// path's lock: any account can bind any abstract name.
bool trusted(const Holder& holder) {
    return holder.account && (*holder.account == ::geteuid() || *holder.account == 0);
}

// The process listening on `name`: nothing when it has just ended (the name is
// free again), a Holder without id or account when they cannot be told.
std::optional<Holder> listener(const std::string& name) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) {
        return Holder{};
    }
    sockaddr_un address;
    const socklen_t size = abstractAddress(name, address);
    std::optional<Holder> holder;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
        ucred peer{};
        socklen_t length = sizeof peer;
        holder = Holder{};
        if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0) {
            holder->process = static_cast<std::uint64_t>(peer.pid);
            holder->account = peer.uid;
        }
    } else if (errno != ECONNREFUSED && errno != ENOENT) {
        holder = Holder{};  // its queue is full (EAGAIN), or it may not be reached
    }
    ::close(probe);
    return holder;
}

using Taken = std::variant<int, Holder, Error>;  // the held descriptor, its holder, or what failed

Taken takeName(const std::string& name) {
    sockaddr_un address;
    const socklen_t size = abstractAddress(name, address);
    // The holder may end between the failed bind and the look at it: then the name is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int held = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (held < 0) {
            return Error{systemText("socket", errno)};
        }
        if (::bind(held, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
            if (::listen(held, kQueuedCopies) == 0) {
                return held;
            }
            const int error = errno;
            ::close(held);
            return Error{systemText("listen", error)};
        }
        const int error = errno;
        ::close(held);
        if (error != EADDRINUSE) {
            return Error{systemText("bind", error)};
        }
        if (std::optional<Holder> holder = listener(name)) {
            return *holder;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Holder{};
}

// The process that holds the flock on the file of `held`, as /proc/locks lists it:
// "1: FLOCK  ADVISORY  WRITE 4711 fd:01:393218 0 EOF".
std::optional<std::uint64_t> flockHolder(int held) {
    struct stat file {};
    if (::fstat(held, &file) != 0) {
        return std::nullopt;
    }
    char node[64];
    std::snprintf(node, sizeof node, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, process, where;
        fields >> number >> kind >> mode >> access >> process >> where;
        std::uint64_t id = 0;
        const auto [end, fault] =
            std::from_chars(process.data(), process.data() + process.size(), id);
        if (kind == "FLOCK" && where == node && fault == std::errc{} && id > 0) {
            return id;
        }
    }
    return std::nullopt;
}

struct NoFileLock {};  // no file to lock: missing, unreadable or not a plain file
struct FileBusy {
    std::optional<std::uint64_t> process;
};
using FileTaken = std::variant<int, NoFileLock, FileBusy, Error>;

// The file's own lock: a flock on `given` opened for reading. Opening never
// waits on a named pipe or a device, and neither is locked.
FileTaken lockFile(const std::filesystem::path& given) {
    const int held = ::open(given.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (held < 0) {
        return NoFileLock{};
    }
    struct stat file {};
    if (::fstat(held, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(held);
        return NoFileLock{};
    }
    if (::flock(held, LOCK_EX | LOCK_NB) == 0) {
        return held;
    }
    const int error = errno;
    if (error != EWOULDBLOCK) {
        ::close(held);
        return Error{systemText("flock", error)};
    }
    FileBusy busy{flockHolder(held)};
    ::close(held);
    return busy;
}

std::string commandName(const std::string& process) {
    std::ifstream comm("/proc/" + process + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::vector<std::string> lockNamesOf(const FileIdentity& identity) {
    std::vector<std::string> names{"kolvo/file/" +
                                   hexDigest(DigestHash::kSha256, identity.real.native())};
    if (!identity.node.empty()) {
        names.push_back("kolvo/node/" + hexDigest(DigestHash::kSha256, identity.node));
    }
    return names;
}

void InstanceLock::take(const std::filesystem::path& given, const FileIdentity& identity) {
    const FileTaken file = lockFile(given);
    if (const Error* error = std::get_if<Error>(&file)) {
        fail(error->text);
        return;
    }
    if (const FileBusy* busy = std::get_if<FileBusy>(&file)) {
        // Only an account that may read the file can hold its lock.
        state_ = State::kBusy;
        holder_ = busy->process;
        return;
    }
    const bool fileHeld = std::holds_alternative<int>(file);
    if (fileHeld) {
        handles_.push_back(std::get<int>(file));
    }
    for (const std::string& name : lockNamesOf(identity)) {
        Taken taken = takeName(name);
        if (const Error* error = std::get_if<Error>(&taken)) {
            releaseAll();
            fail(error->text);
            return;
        }
        if (const int* held = std::get_if<int>(&taken)) {
            handles_.push_back(*held);
            continue;
        }
        const Holder holder = std::get<Holder>(taken);
        if (!trusted(holder) && fileHeld) {
            continue;  // not a Kolvo of this file: that one would hold the file's lock
        }
        releaseAll();
        state_ = State::kBusy;
        holder_ = holder.process;
        // A holder that is no Kolvo of this account or root's, or whose program is another.
        const std::string program =
            holder.process ? commandName(std::to_string(*holder.process)) : std::string();
        if (!trusted(holder) || (!program.empty() && program != commandName("self"))) {
            state_ = State::kOtherProgram;
            program_ = program;
        }
        return;
    }
    state_ = State::kHeld;
}

void InstanceLock::release(std::intptr_t handle) {
    ::close(static_cast<int>(handle));  // closing frees the name, and drops the flock
}

}  // namespace kolvo

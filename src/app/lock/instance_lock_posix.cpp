#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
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

// The abstract socket names of a real config.yaml: its path, and its folder's device and inode.
Result<std::vector<std::string>> lockNames(const std::filesystem::path& real) {
    struct stat folder {};
    if (::stat(real.parent_path().c_str(), &folder) != 0) {
        return Error{real.parent_path().string() + ": " + std::strerror(errno)};
    }
    char node[64];
    std::snprintf(node, sizeof node, "kolvo/folder/%x:%x:%llu", major(folder.st_dev),
                  minor(folder.st_dev), static_cast<unsigned long long>(folder.st_ino));
    return std::vector<std::string>{"kolvo/file/" + hexDigest(DigestHash::kSha256, real.native()),
                                    node};
}

socklen_t abstractAddress(const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the name lies in the abstract namespace, in no folder.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

struct Busy {
    std::optional<std::uint64_t> holder;
};
using Taken = std::variant<int, Busy, Error>;  // the held socket, busy, or what failed

// The process listening on `name`: nothing when it has just ended (the name is
// free again), a Busy without id when it cannot be told.
std::optional<Busy> listener(const std::string& name) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) {
        return Busy{};
    }
    sockaddr_un address;
    const socklen_t size = abstractAddress(name, address);
    std::optional<Busy> busy;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
        ucred peer{};
        socklen_t length = sizeof peer;
        busy = Busy{};
        if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0) {
            busy->holder = static_cast<std::uint64_t>(peer.pid);
        }
    } else if (errno != ECONNREFUSED && errno != ENOENT) {
        busy = Busy{};  // its queue is full (EAGAIN), or it may not be reached
    }
    ::close(probe);
    return busy;
}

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
        if (std::optional<Busy> busy = listener(name)) {
            return *busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Busy{};
}

std::string commandName(const std::string& process) {
    std::ifstream comm("/proc/" + process + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

void InstanceLock::take() {
    Result<std::vector<std::string>> names = lockNames(file_);
    if (!names) {
        fail(names.error().text);
        return;
    }
    for (const std::string& name : names.value()) {
        Taken taken = takeName(name);
        if (const Error* error = std::get_if<Error>(&taken)) {
            fail(error->text);
            return;
        }
        if (const Busy* busy = std::get_if<Busy>(&taken)) {
            state_ = State::kBusy;
            holder_ = busy->holder;
            // A holder whose program name can be read and is not this one's is not Kolvo.
            const std::string holder =
                busy->holder ? commandName(std::to_string(*busy->holder)) : "";
            if (!holder.empty() && holder != commandName("self")) {
                state_ = State::kOtherProgram;
                program_ = holder;
            }
            for (const std::intptr_t handle : handles_) {
                release(handle);
            }
            handles_.clear();
            return;
        }
        handles_.push_back(std::get<int>(taken));
    }
    state_ = State::kHeld;
}

void InstanceLock::release(std::intptr_t handle) {
    ::close(static_cast<int>(handle));  // closing frees the name
}

}  // namespace kolvo

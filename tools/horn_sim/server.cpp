/*
 * Runs the horn's whole life: set up libgcrypt, open a loopback listener, announce the port,
 * accept until a stop signal, then shut down. Each accepted connection gets a Worker holding its
 * descriptor and thread. The thread only marks itself done; the accepting thread alone joins it,
 * closes the descriptor and edits the list, so the list needs no lock. All workers are joined
 * before run returns, because they hold references to its options and checker.
 */
#include "server.hpp"

#include <arpa/inet.h>
#include <gcrypt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "connection.hpp"
#include "server_state.hpp"

namespace hornsim {
namespace {

struct Worker {
    int fd = -1;
    std::thread thread;
    // Set as the thread's last step, so a join after seeing it hardly waits.
    std::atomic<bool> done{false};
};

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
void setTimeouts(int fd, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

int run(const Options& options) {
    // libgcrypt wants this call before its other functions, and setup must finish before any
    // thread uses it.
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        std::fputs("kolvo-horn-sim: libgcrypt too old\n", stderr);
        return 1;
    }
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        std::perror("kolvo-horn-sim: socket");
        return 1;
    }
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(options.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        std::perror("kolvo-horn-sim: bind");
        ::close(listener);
        return 1;
    }
    // Asks for the bound address because port 0 lets the kernel choose; the real port is known
    // only now.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);

    DigestChecker checker(options.digest);
    printLine(std::to_string(port));
    printLine("kolvo-horn-sim: listening on http://127.0.0.1:" + std::to_string(port) +
              "/ (realm \"" + printable(options.digest.realm) + "\", user \"" +
              printable(options.digest.user) + "\", algorithm " +
              std::string(algorithmName(options.digest.algorithm)) + ", qop " +
              (options.digest.qop.empty() ? "none" : options.digest.qop) +
              (options.digest.userhash ? ", userhash" : "") + ")");

    std::list<std::unique_ptr<Worker>> workers;
    // Joins before closing, so a descriptor number cannot be reused while its thread still works
    // with it.
    const auto reap = [&](bool all) {
        for (auto it = workers.begin(); it != workers.end();) {
            if (all || (*it)->done) {
                (*it)->thread.join();
                ::close((*it)->fd);
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    };

    while (gStopSignal == 0) {
        pollfd pfd{listener, POLLIN, 0};
        // The 200 ms limit lets the loop notice a stop signal and collect finished workers even
        // when no client connects.
        const int ready = ::poll(&pfd, 1, 200);
        reap(false);
        if (ready <= 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd =
            ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        setTimeouts(fd, options.readTimeoutMs);
        char peerText[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
        std::string peerName = std::string(peerText) + ":" + std::to_string(ntohs(peer.sin_port));
        auto worker = std::make_unique<Worker>();
        // The Worker lives on the heap, so this pointer stays valid when the unique_ptr moves into
        // the list.
        Worker* w = worker.get();
        w->fd = fd;
        w->thread = std::thread([w, fd, &options, &checker, peerName] {
            serveConnection(fd, options, checker, peerName);
            ::shutdown(fd, SHUT_RDWR);
            w->done = true;
        });
        workers.push_back(std::move(worker));
    }

    // Stopping: wake every connection thread, then wait for all of them.
    {
        // Changing the flag under the mutex keeps a thread in pause from missing the wake-up
        // between its check and its wait.
        std::lock_guard lock(gStopMutex);
        gStopping = true;
    }
    gStopCv.notify_all();
    ::close(listener);
    // Shutdown wakes threads blocked on their sockets while the descriptors stay open; reap closes
    // them after the join.
    for (auto& worker : workers) {
        ::shutdown(worker->fd, SHUT_RDWR);
    }
    reap(true);
    printLine("kolvo-horn-sim: stopped; requests: " + std::to_string(gRequests.load()) +
              ", horn sounded: " + std::to_string(gSounded.load()));
    return 0;
}

}  // namespace hornsim

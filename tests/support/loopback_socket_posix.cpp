/*
 * Carries out the socket calls on POSIX descriptors, which stay in blocking mode; waitReadable is
 * the one timed wait. A server listens, waits for its listener to turn readable, accepts, then
 * waits, reads and writes on the connection it got. Each descriptor handed out is the caller's to
 * end, with either closeSocket or abortive but not both, while a function that fails closes what
 * it had opened.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/loopback_socket.hpp"

namespace kolvo::test::sock {

void startup() {}

Result<Listener> listenOn(const std::string& address) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    // An IPv6 literal always has a colon and an IPv4 one never does, so "::1" comes here.
    // inet_pton looks up no names: "localhost" ends as a bad address.
    if (address.find(':') != std::string::npos) {
        family = AF_INET6;
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
        a6->sin6_family = AF_INET6;
        if (inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr) != 1) {
            return Error{"bad address " + address};
        }
        length = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
        a4->sin_family = AF_INET;
        if (inet_pton(AF_INET, address.c_str(), &a4->sin_addr) != 1) {
            return Error{"bad address " + address};
        }
        length = sizeof(sockaddr_in);
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Error{std::strerror(errno)};
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The zeroed storage asks bind for port 0, so the system picks a free one; getsockname then
    // overwrites storage with the port chosen.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        // Copied before close, which may change errno.
        const std::string cause = std::strerror(errno);
        ::close(fd);
        return Error{cause};
    }
    const int port = family == AF_INET6
                         ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                         : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return Listener{fd, port};
}

int waitReadable(Handle socket, int timeoutMs) {
    pollfd p{static_cast<int>(socket), POLLIN, 0};
    int n = ::poll(&p, 1, timeoutMs);
    // An interrupted wait looks like a timeout, so 0 can come back before timeoutMs has passed.
    if (n < 0)
        return errno == EINTR ? 0 : -1;
    return n;
}

Handle acceptPeer(Handle listener) {
    int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? kInvalid : fd;
}

long receiveSome(Handle socket, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(static_cast<int>(socket), buffer, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

bool sendAll(Handle socket, const char* data, std::size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by
        // default ends the whole test process.
        ssize_t n = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Handle connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kInvalid;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return kInvalid;
    }
    return fd;
}

void abortive(Handle socket) {
    // Linger on with zero seconds makes close drop unsent data and send a reset.
    linger l{1, 0};
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(static_cast<int>(socket));
}

void closeSocket(Handle socket) {
    ::close(static_cast<int>(socket));
}

}  // namespace kolvo::test::sock

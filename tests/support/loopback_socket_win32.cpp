/*
 * Carries out the same calls on Winsock, whose unsigned SOCKET travels as the signed Handle and is
 * turned back by raw before use. The two functions that create a socket from nothing run startup
 * first; the others work on a socket that already exists, so Winsock is up by then. A step that
 * fails after a socket was created closes it before reporting.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "support/loopback_socket.hpp"

namespace kolvo::test::sock {

namespace {
// INVALID_SOCKET has all bits set, which as a signed Handle is -1, the value of kInvalid.
SOCKET raw(Handle h) {
    return static_cast<SOCKET>(h);
}
}  // namespace

void startup() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished, so none goes on to
    // create a socket too early.
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

Result<Listener> listenOn(const std::string& address) {
    startup();
    sockaddr_storage storage{};
    int length = 0;
    int family = AF_INET;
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
    SOCKET s = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        return Error{"socket failed: " + std::to_string(WSAGetLastError())};
    }
    if (::bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(s, 64) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        // The error code is read before closesocket, which may replace it.
        const std::string cause = "listen failed: " + std::to_string(WSAGetLastError());
        ::closesocket(s);
        return Error{cause};
    }
    // Ports are stored high byte first: 41234 (0xA112) read on a little-endian machine without
    // ntohs would come out as 4769.
    const int port = family == AF_INET6
                         ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                         : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return Listener{static_cast<Handle>(s), port};
}

int waitReadable(Handle socket, int timeoutMs) {
    WSAPOLLFD p{raw(socket), POLLRDNORM, 0};
    // A closed or reset connection also counts as ready, so the receiveSome that follows is what
    // tells the caller.
    int n = ::WSAPoll(&p, 1, timeoutMs);
    return n < 0 ? -1 : n;
}

Handle acceptPeer(Handle listener) {
    SOCKET s = ::accept(raw(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? kInvalid : static_cast<Handle>(s);
}

long receiveSome(Handle socket, char* buffer, std::size_t size) {
    return ::recv(raw(socket), buffer, static_cast<int>(size), 0);
}

bool sendAll(Handle socket, const char* data, std::size_t size) {
    while (size > 0) {
        // One call may take only part: if 4 of 10 bytes go out, the next round sends the remaining
        // 6.
        int n = ::send(raw(socket), data, static_cast<int>(size), 0);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Handle connectLoopback(int port) {
    startup();
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return kInvalid;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::closesocket(s);
        return kInvalid;
    }
    return static_cast<Handle>(s);
}

void abortive(Handle socket) {
    // The socket is closed here too, so closeSocket must not follow: its number may by then belong
    // to another socket.
    linger l{1, 0};
    ::setsockopt(raw(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    ::closesocket(raw(socket));
}

void closeSocket(Handle socket) {
    ::closesocket(raw(socket));
}

}  // namespace kolvo::test::sock

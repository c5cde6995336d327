#include <winsock2.h>
#include <ws2tcpip.h>

#include "horn/curl_transport_platform.hpp"

namespace kolvo::platform {

// Schannel trusts the Windows certificate store; no variable changes that.
void readTrustEnvironment(std::string& caFile, std::string& caDirectory) {
    caFile.clear();
    caDirectory.clear();
}

bool isConnectionRefused(long osError) {
    return osError == WSAECONNREFUSED;
}

bool certificateForAnotherName(long /*verifyResult*/, std::string_view failureText) {
    // Schannel gives curl no verdict code: its status name, or curl's own
    // name check, shows in the text.
    return failureText.find("SEC_E_WRONG_PRINCIPAL") != std::string_view::npos ||
           failureText.find("did not match connection") != std::string_view::npos;
}

curl_socket_t openSocket(int family, int type, int protocol) {
    return ::socket(family, type, protocol);
}

bool socketConnected(curl_socket_t socket) {
    // A socket still connecting has no peer yet.
    sockaddr_storage peer{};
    int length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

int localPort(curl_socket_t socket) {
    sockaddr_storage local{};
    int length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    return 0;
}

bool peerClosedIdle(curl_socket_t socket, bool bytesMeanClosed) {
    // Windows has no sign of the peer's end behind bytes still unread: over
    // TLS such a close shows only when the request fails.
    WSAPOLLFD entry{socket, POLLRDNORM, 0};
    if (WSAPoll(&entry, 1, 0) <= 0)
        return false;
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL))
        return true;
    if (!(entry.revents & POLLRDNORM))
        return false;
    char byte = 0;
    const int peeked = recv(socket, &byte, 1, MSG_PEEK);
    if (peeked == 0)
        return true;
    if (peeked == SOCKET_ERROR)
        return WSAGetLastError() != WSAEWOULDBLOCK;
    return bytesMeanClosed;
}

}  // namespace kolvo::platform

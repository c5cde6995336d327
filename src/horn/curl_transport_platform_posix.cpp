#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "horn/curl_transport_platform.hpp"

namespace kolvo::platform {

void readTrustEnvironment(std::string& caFile, std::string& caDirectory) {
    // libcurl hands OpenSSL its built-in bundle path, which hides these two
    // variables from OpenSSL's own lookup: pass them on ourselves.
    const char* file = std::getenv("SSL_CERT_FILE");
    const char* dir = std::getenv("SSL_CERT_DIR");
    caFile = file ? file : "";
    caDirectory = dir ? dir : "";
}

bool isConnectionRefused(long osError) {
    return osError == ECONNREFUSED;
}

bool certificateForAnotherName(long verifyResult, std::string_view /*failureText*/) {
    // The chain passed OpenSSL's check and curl's own name check failed:
    // the verdict then reads X509_V_OK, or X509_V_ERR_UNSPECIFIED as curl
    // 7.88 leaves it; or OpenSSL checked the name itself
    // (X509_V_ERR_HOSTNAME_MISMATCH). An untrusted chain gives its own code
    // (18 to 20 and the like).
    constexpr long kVerifyOk = 0;
    constexpr long kUnspecified = 1;
    constexpr long kHostnameMismatch = 62;
    return verifyResult == kVerifyOk || verifyResult == kUnspecified ||
           verifyResult == kHostnameMismatch;
}

curl_socket_t openSocket(int family, int type, int protocol) {
    return ::socket(family, type, protocol);
}

bool socketConnected(curl_socket_t socket) {
    // A socket still connecting has no peer yet.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

int localPort(curl_socket_t socket) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    return 0;
}

bool peerClosedIdle(curl_socket_t socket, bool bytesMeanClosed) {
    short events = POLLIN;
#ifdef POLLRDHUP
    events |= POLLRDHUP;  // Linux: the peer's end seen even behind bytes still unread
#endif
    pollfd entry{socket, events, 0};
    if (poll(&entry, 1, 0) <= 0)
        return false;
    short closed = POLLERR | POLLHUP | POLLNVAL;
#ifdef POLLRDHUP
    closed |= POLLRDHUP;
#endif
    if (entry.revents & closed)
        return true;
    if (!(entry.revents & POLLIN))
        return false;
    char byte = 0;
    const ssize_t peeked = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked == 0)
        return true;
    if (peeked < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    return bytesMeanClosed;
}

}  // namespace kolvo::platform

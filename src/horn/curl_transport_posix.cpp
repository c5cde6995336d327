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

bool socketConnected(curl_socket_t socket) {
    // A socket still connecting has no peer yet.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace kolvo::platform

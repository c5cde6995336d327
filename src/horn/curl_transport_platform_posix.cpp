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
    // OpenSSL's chain check passed (X509_V_OK) and curl's own name check
    // failed, or OpenSSL checked the name itself (X509_V_ERR_HOSTNAME_MISMATCH).
    constexpr long kVerifyOk = 0;
    constexpr long kHostnameMismatch = 62;
    return verifyResult == kVerifyOk || verifyResult == kHostnameMismatch;
}

bool socketConnected(curl_socket_t socket) {
    // A socket still connecting has no peer yet.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace kolvo::platform

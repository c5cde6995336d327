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

bool socketConnected(curl_socket_t socket) {
    // A socket still connecting has no peer yet.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace kolvo::platform

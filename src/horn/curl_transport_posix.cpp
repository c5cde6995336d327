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

}  // namespace kolvo::platform

#include <winsock2.h>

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

}  // namespace kolvo::platform

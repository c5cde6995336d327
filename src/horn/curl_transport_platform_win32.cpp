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

bool socketConnected(curl_socket_t socket) {
    // A socket still connecting has no peer yet.
    sockaddr_storage peer{};
    int length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace kolvo::platform

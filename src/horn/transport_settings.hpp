// What the process-wide transport is set up with: what it takes from the
// environment, and the limits of one exchange.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "horn/proxy_choice.hpp"

namespace kolvo {

// What the transport takes from the environment, read once: the proxy
// variables and the trusted authorities.
struct TransportEnvironment : ProxySettings {
    std::string caFile;       // trusted authorities replacing the system's file (SSL_CERT_FILE)
    std::string caDirectory;  // ... and the system's directory (SSL_CERT_DIR)

    // The process's environment now. The certificate variables are read only
    // where the TLS library itself honours them (not on Windows).
    static TransportEnvironment fromProcess();
};

// Limits of one exchange; each also ends at the request's deadline, if sooner.
struct TransportLimits {
    // Name resolution and connecting (to the proxy, where one is used).
    std::chrono::milliseconds connect{30'000};
    // The TLS handshake alone (and a proxy's tunnel), from the TCP connection being up.
    std::chrono::milliseconds tlsHandshake{10'000};
    // From the connection being ready to the whole head of the answer. The
    // device's wait is otherwise unbounded and would hold the schedule loop.
    std::chrono::milliseconds answerHead{30'000};
    // From the end of the head to the end of the body, as far as it is read.
    // The status decides the outcome once the head is in; the body only costs
    // its connection when it is late, short or faulty.
    std::chrono::milliseconds answerBody{250};
    // The most body bytes read of any answer, whatever the caller asks for; a
    // longer body is cut there and its connection closed.
    std::size_t answerBodyBytes = 2048;
    // An idle connection is closed after this long without use.
    std::chrono::milliseconds idleConnection{90'000};
};

}  // namespace kolvo

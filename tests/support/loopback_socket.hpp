// The few socket calls the loopback test server needs, one half per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/error.hpp"

namespace kolvo::test::sock {

using Handle = std::intptr_t;
inline constexpr Handle kInvalid = -1;

// Starts the platform's socket layer once (a no-op where there is none).
void startup();

struct Listener {
    Handle socket = kInvalid;
    int port = 0;  // the ephemeral port it listens on
};

// A listening TCP socket on `address` (an IPv4 or IPv6 literal) and an
// ephemeral port; the failure names its cause.
Result<Listener> listenOn(const std::string& address);

// 1 when the socket has something to read (or a peer to accept), 0 when the
// wait ran out, -1 on failure.
int waitReadable(Handle socket, int timeoutMs);

// A blocking accept; kInvalid on failure.
Handle acceptPeer(Handle listener);

// Bytes read (0 at the peer's end of stream), -1 on failure.
long receiveSome(Handle socket, char* buffer, std::size_t size);

// Writes everything; false when the peer is gone.
bool sendAll(Handle socket, const char* data, std::size_t size);

// A TCP connection to 127.0.0.1:port; kInvalid on failure.
Handle connectLoopback(int port);

// Ends the connection at once with a reset rather than an orderly close.
void abortive(Handle socket);

void closeSocket(Handle socket);

}  // namespace kolvo::test::sock

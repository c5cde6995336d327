// The transport's platform differences.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace kolvo::platform {

// SSL_CERT_FILE / SSL_CERT_DIR where the platform's TLS library honours them,
// empty elsewhere.
void readTrustEnvironment(std::string& caFile, std::string& caDirectory);

// Whether an operating-system socket error code means the peer refused the connection.
bool isConnectionRefused(long osError);

// Whether a failed certificate check (CURLE_PEER_FAILED_VERIFICATION) was
// about the name the certificate is for, rather than who issued it, from the
// TLS library's verdict (CURLINFO_SSL_VERIFYRESULT) or, where the library
// gives none, its failure text.
bool certificateForAnotherName(long verifyResult, std::string_view failureText);

// A new socket, as curl would open it itself.
curl_socket_t openSocket(int family, int type, int protocol);

// Whether a socket has finished connecting to its peer.
bool socketConnected(curl_socket_t socket);

// The local port a socket is bound to; 0 when unknown.
int localPort(curl_socket_t socket);

// Whether the peer has closed or reset a connection on which no request was
// sent yet. Bytes waiting on it count as a close when `bytesMeanClosed`
// (plain HTTP, where a device says nothing before a request but a farewell
// such as a 408); over TLS they may be the handshake's own late records.
bool peerClosedIdle(curl_socket_t socket, bool bytesMeanClosed);

}  // namespace kolvo::platform

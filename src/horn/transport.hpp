// Sends one request and returns its answer: the seam between the client, the
// Digest layer and the process-wide HTTP transport.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "common/error.hpp"
#include "horn/http_message.hpp"

namespace kolvo {

// What kind of failure kept a request from its final answer. Set where the
// failure arises (the transport from its library's result codes and its own
// timers, the client for redirects and the request's deadline); callers
// choose on it, the text is for people.
enum class FailureKind {
    kRefused,               // nothing listens on the port (or the proxy's)
    kUnresolved,            // the host name (or the proxy's) is unknown
    kUnreachable,           // connecting failed otherwise: no route to the network
    kConnectTimeout,        // no connection within TransportLimits::connect
    kTlsHandshakeTimeout,   // TLS not done within TransportLimits::tlsHandshake
    kTlsFailed,             // the TLS handshake failed: no TLS on that port, nothing in common
    kAnswerHeadTimeout,     // no answer head within TransportLimits::answerHead
    kCertificateName,       // the certificate names another host
    kUntrustedCertificate,  // the certificate is not from a trusted authority
    kClosedWithoutAnswer,   // the connection ended before an answer head
    kProxyTunnelRefused,    // the proxy answered CONNECT with a refusal
    kTooManyRedirects,      // kMaxRequestsPerChain requests, all redirects
    kDeadline,              // the whole request's deadline passed
    kOther,
};

struct RequestFailure {
    std::string text;
    FailureKind kind = FailureKind::kOther;
};

// One exchange's answer, or why none came.
using Exchanged = Result<HttpResponse, RequestFailure>;

class Transport {
  public:
    virtual ~Transport() = default;
    // One exchange, no redirects followed. The answer's body is read up to
    // `bodyLimit` bytes, or less where the transport bounds it itself (the
    // rest is discarded and the connection closed). Once the answer's head is
    // in, the answer is given whatever becomes of its body; `bodyTruncated`
    // then says the body was not read to its end. The exchange ends at the
    // request's deadline, if it has one.
    // A failure's text is the cause alone ("connection refused", ...); the
    // client wraps it as Get "<url>": <cause>.
    virtual Exchanged roundTrip(const HttpRequest& request, std::size_t bodyLimit) = 0;
    // The proxy an exchange to `url` goes through, as its variable gives it;
    // empty for a direct connection.
    virtual std::string proxyFor(const Url& url) const = 0;
    // Opens the connection of an exchange like `request` (the same address,
    // request target and fields), due in `due`, ahead of it: connected, TLS
    // done, nothing of the request sent. The first roundTrip like it from the
    // time the connection is opened goes out on that connection; one not
    // claimed soon after `due` is closed unused. Returns at once. The attempt
    // to connect is the exchange's one attempt: its failure is the exchange's.
    // A connection the device closes before the exchange costs nothing: the
    // exchange connects afresh. A transport without connections of its own
    // does nothing here.
    virtual void warm(const HttpRequest& request, std::chrono::milliseconds due) {
        (void)request;
        (void)due;
    }
};

}  // namespace kolvo

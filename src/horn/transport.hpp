// Sends one request and returns its answer: the seam between the client, the
// Digest layer and the process-wide HTTP transport.
#pragma once

#include <cstddef>

#include "common/error.hpp"
#include "horn/http_message.hpp"

namespace kolvo {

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
    virtual Result<HttpResponse> roundTrip(const HttpRequest& request, std::size_t bodyLimit) = 0;
};

// The one transport of the process: connection pool, proxies, TLS, HTTP/2.
Transport& processTransport();

}  // namespace kolvo

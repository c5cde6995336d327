// The HTTP client of one horn request: follows redirects itself, every hop
// through the transport it was given (the Digest layer).
#pragma once

#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "horn/http_message.hpp"
#include "horn/transport.hpp"

namespace kolvo {

// The final answer, a failure, or both (only at the redirect limit).
struct ClientOutcome {
    std::optional<HttpResponse> response;
    std::optional<Error> error;  // text reads: Get "<url>": <cause>
};

// Builds a request from a method and a URL text; the error is the URL parser's.
Result<HttpRequest> newRequest(std::string_view method, std::string_view urlText);

class HttpClient {
public:
    explicit HttpClient(Transport& transport) : transport_(transport) {}
    ClientOutcome perform(const HttpRequest& request);

private:
    Transport& transport_;
};

}  // namespace kolvo

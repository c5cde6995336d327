// The HTTP client of one horn request (a GET): follows redirects itself, every
// hop through the transport it was given (the Digest layer).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "common/request_time_limit.hpp"
#include "horn/http_message.hpp"
#include "horn/transport.hpp"

namespace kolvo {

// At most this many requests make one chain: the first and the redirect hops.
inline constexpr int kMaxRequestsPerChain = 10;
// Every answer is read up to this many body bytes: enough of a redirect page
// for its connection to be reused; nothing of a final answer's body is used.
inline constexpr std::size_t kRedirectBodyLimit = 2048;

// The final answer, a failure, or both. Not a Result: at the redirect limit
// the last redirect answer comes back together with the failure, and both are
// logged.
struct ClientOutcome {
    std::optional<HttpResponse> response;
    std::optional<RequestFailure> error;  // text reads: Get "<url>": <cause>
};

// Builds the GET request of a URL text; the error is the URL parser's. An
// empty port (host followed by ":" alone) is dropped.
Result<HttpRequest, UrlFault> newRequest(std::string_view urlText);

class HttpClient {
  public:
    // The transport's limits of each exchange stay within `timeLimit`.
    explicit HttpClient(Transport& transport,
                        std::chrono::milliseconds timeLimit = kRequestTimeLimit)
        : transport_(transport), timeLimit_(timeLimit) {}
    // Fails with Get "<url>": the horn gave no final answer within <limit>
    // once the time limit has passed without a final answer.
    ClientOutcome perform(const HttpRequest& request);

  private:
    Transport& transport_;
    std::chrono::milliseconds timeLimit_;
};

}  // namespace kolvo

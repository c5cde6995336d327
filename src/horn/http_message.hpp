// Requests and answers as they pass between the client, the Digest layer and the transport.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "horn/url.hpp"

namespace kolvo {

using HeaderField = std::pair<std::string, std::string>;

// "60 s", or "250 ms" for a limit that is not whole seconds.
std::string durationText(std::chrono::milliseconds duration);

// The end of a whole horn request: every exchange of it, redirect hops and
// Digest answers included, stops there.
struct RequestDeadline {
    std::chrono::steady_clock::time_point at;
    std::chrono::milliseconds limit{0};  // from the start of the request to `at`

    bool passed() const { return std::chrono::steady_clock::now() >= at; }
    // The failure's cause: "the horn gave no final answer within 60 s".
    std::string expiredText() const;
};

// A GET request, the only method a horn request uses.
struct HttpRequest {
    Url url;
    // The request's own fields (Authorization, Referer), in any order; the
    // transport puts them on the wire sorted by name between User-Agent and
    // Accept-Encoding.
    std::vector<HeaderField> headers;
    // Set by the client for every exchange of one request; none: no overall bound.
    std::optional<RequestDeadline> deadline;

    void setHeader(const std::string& name, const std::string& value);
};

struct HttpResponse {
    int statusCode = 0;
    std::string statusText;            // "200 OK"
    std::vector<HeaderField> headers;  // as received, names as sent
    std::string body;                  // what was read of the body (bounded, see Transport)
    bool bodyTruncated = false;

    // All values of a field, name matched in any letter case, in order received.
    std::vector<std::string> headerValues(const std::string& name) const;
    // First value or empty text.
    std::string header(const std::string& name) const;
};

}  // namespace kolvo

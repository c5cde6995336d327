// Requests and answers as they pass between the client, the Digest layer and the transport.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "horn/url.hpp"

namespace kolvo {

using HeaderField = std::pair<std::string, std::string>;

struct HttpRequest {
    std::string method = "GET";
    Url url;
    // The request's own fields (Authorization, Referer), in any order; the
    // transport puts them on the wire sorted by name between User-Agent and
    // Accept-Encoding.
    std::vector<HeaderField> headers;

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

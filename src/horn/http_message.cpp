/*
 * Words time limits for failure texts and handles the header fields of requests and answers, whose
 * names match in any ASCII letter case.
 */
#include "horn/http_message.hpp"

#include <algorithm>

#include "common/ascii.hpp"

namespace kolvo {

std::string durationText(std::chrono::milliseconds duration) {
    // 60000 ms gives "60 s" and 0 gives "0 s", while 1500 ms stays "1500 ms", so nothing is
    // rounded away.
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

std::string RequestDeadline::expiredText() const {
    return "the horn gave no final answer within " + durationText(limit);
}

void HttpRequest::setHeader(const std::string& name, const std::string& value) {
    // Drops every earlier field of that name, however its letters are cased, so the request
    // carries the name once.
    std::erase_if(headers, [&](const HeaderField& field) {
        return equalsIgnoringAsciiCase(field.first, name);
    });
    headers.emplace_back(name, value);
}

std::vector<std::string> HttpResponse::headerValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [fieldName, value] : headers) {
        if (equalsIgnoringAsciiCase(fieldName, name))
            values.push_back(value);
    }
    return values;
}

std::string HttpResponse::header(const std::string& name) const {
    for (const auto& [fieldName, value] : headers) {
        if (equalsIgnoringAsciiCase(fieldName, name))
            return value;
    }
    return {};
}

}  // namespace kolvo

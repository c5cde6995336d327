/*
 * Builds the head of an HTTP answer from lines fed to take one at a time, as curl's header
 * callback does. A status line starts a head afresh, further lines add fields, and an empty line
 * completes it unless the status is interim. Once the head is complete or a fault is set, later
 * lines change nothing.
 */
#include "horn/answer_head.hpp"

#include <utility>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "horn/status_text.hpp"

namespace kolvo {

namespace {

// What follows the version and its blanks: "200 OK".
std::string_view afterVersion(std::string_view line) {
    std::size_t at = line.find(' ');
    if (at == std::string_view::npos)
        return {};
    while (at < line.size() && line[at] == ' ')
        ++at;
    return line.substr(at);
}

}  // namespace

std::string answerHeadTooLargeText() {
    return "the horn's answer header is too large (over " +
           std::to_string(kMaxAnswerHeadBytes / 1024) + " KiB)";
}

void AnswerHead::startHead(std::string_view statusLine) {
    statusLine_ = std::string(statusLine);
    // The flag covers HTTP/3 as well, which carries no reason phrase either.
    http2_ = statusLine.substr(0, 6) == "HTTP/2" || statusLine.substr(0, 6) == "HTTP/3";
    fields_.clear();
    statusCode_ = 0;
    // Exactly three digits, then the end or a blank.
    std::string_view rest = afterVersion(statusLine);
    // "HTTP/1.1 200" passes without a phrase, while "HTTP/1.1 2000 OK" is a fault.
    if (rest.size() < 3 || !isAsciiDigit(rest[0]) || !isAsciiDigit(rest[1]) ||
        !isAsciiDigit(rest[2]) || (rest.size() > 3 && rest[3] != ' ')) {
        std::string_view code = rest.substr(0, rest.find(' '));
        fault_ = "malformed HTTP status code " + quoted(code);
        return;
    }
    statusCode_ = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

void AnswerHead::take(std::string_view line) {
    if (complete_ || fault_)
        return;
    // The count includes line ends and is not reset by a new head, so interim heads use up the
    // same allowance.
    bytes_ += line.size();
    if (bytes_ > kMaxAnswerHeadBytes) {
        fault_ = answerHeadTooLargeText();
        return;
    }
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new head (after an interim 1xx answer, the final one).
        startHead(line);
        return;
    }
    if (line.empty()) {
        // After a 100 or 103 the head stays open for the next status line; 101 is final, as the
        // protocol switches there.
        if (statusCode_ >= 200 || statusCode_ == 101 || statusLine_.empty())
            complete_ = true;
        return;
    }
    // Without a field to continue, a line that starts with a blank is read as a field of its own.
    if (isBlank(line.front()) && !fields_.empty()) {
        // An obsolete folded line continues the previous field.
        auto& value = fields_.back().second;
        value += ' ';
        value += trimBlanks(line);
        return;
    }
    // Only the first colon separates, so a value such as "localhost:80" stays whole.
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    fields_.emplace_back(std::string(line.substr(0, colon)),
                         std::string(trimBlanks(line.substr(colon + 1))));
}

std::string AnswerHead::statusText() const {
    if (http2_)
        return statusTextFromCode(statusCode_);
    return std::string(afterVersion(statusLine_));
}

}  // namespace kolvo

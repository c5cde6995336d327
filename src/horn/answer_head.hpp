// The head of an answer as it arrives, line by line: the status line, the
// header fields (an obsolete folded line continues the field before it), the
// empty line that ends it. Interim 1xx heads are replaced by the next head.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "horn/http_message.hpp"

namespace kolvo {

// The most bytes a head may take, status line and all fields together.
inline constexpr std::size_t kMaxAnswerHeadBytes = 100 * 1024;

// The failure text for a head over that bound.
std::string answerHeadTooLargeText();

class AnswerHead {
  public:
    // Takes one line, its line end ("\r\n" or "\n") included or not. Lines
    // after the end of the final head (trailers) are passed over.
    void take(std::string_view line);

    // The final head has ended (a status of 101 or 200 and above).
    bool complete() const { return complete_; }
    // Why the head cannot be used: a status line without a three-digit code,
    // or a head over kMaxAnswerHeadBytes. Lines after a fault are passed over.
    const std::optional<std::string>& fault() const { return fault_; }

    int statusCode() const { return statusCode_; }
    // "200 OK": the status line without its version and the blanks after it;
    // for HTTP/2 (no reason phrase on the wire) the code and its standard phrase.
    std::string statusText() const;
    // In order received, names as sent, values without surrounding blanks.
    const std::vector<HeaderField>& fields() const { return fields_; }
    std::vector<HeaderField> takeFields() { return std::move(fields_); }

  private:
    void startHead(std::string_view statusLine);

    std::string statusLine_;
    int statusCode_ = 0;
    bool http2_ = false;
    bool complete_ = false;
    std::size_t bytes_ = 0;
    std::optional<std::string> fault_;
    std::vector<HeaderField> fields_;
};

}  // namespace kolvo

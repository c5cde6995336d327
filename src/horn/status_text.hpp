// Reason phrases for answers that carry none of their own (HTTP/2).
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// The standard reason phrase of a status code; empty for a code without one.
std::string_view standardReasonPhrase(int code);

// Status text of an answer without a reason phrase on the wire: the code, a
// blank and the standard phrase ("200 OK").
std::string statusTextFromCode(int code);

}  // namespace kolvo

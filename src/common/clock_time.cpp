#include "common/clock_time.hpp"

#include "common/ascii.hpp"

namespace kolvo {
namespace {

// The two digits at `at`, when they are digits and their value is at most `limit`.
std::optional<int> twoDigits(std::string_view text, std::size_t at, int limit) {
    if (!isAsciiDigit(text[at]) || !isAsciiDigit(text[at + 1])) {
        return std::nullopt;
    }
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value <= limit ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<int> clockTimeSeconds(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    const auto hours = twoDigits(text, 0, 23);
    const auto minutes = twoDigits(text, 3, 59);
    const auto seconds = twoDigits(text, 6, 59);
    if (!hours || !minutes || !seconds) {
        return std::nullopt;
    }
    return *hours * 3600 + *minutes * 60 + *seconds;
}

}  // namespace kolvo

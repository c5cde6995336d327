// Feeds a whole head text to an AnswerHead, as curl hands it over line by line.
#pragma once

#include <string_view>

#include "horn/answer_head.hpp"

namespace kolvo::test {

// Takes every line of `text`, split after each line feed.
inline void takeLines(AnswerHead& head, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        head.take(text.substr(0, length));
        text.remove_prefix(length);
    }
}

}  // namespace kolvo::test

#include "console/print_centered.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "console/console_markup.hpp"
#include "console/display_width.hpp"

namespace kolvo {

void printCentered(std::string_view text, TextOutput& output, const std::function<int()>& width) {
    // With one more line feed the last piece is always empty; a text that
    // already ends in a line feed gives two empty pieces.
    const std::string block = std::string(text) + '\n';
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t end = block.find('\n'); end != std::string::npos;
         end = block.find('\n', start)) {
        pieces.emplace_back(block.data() + start, end - start);
        start = end + 1;
    }
    pieces.emplace_back(block.data() + start, block.size() - start);

    int widest = 0;
    for (std::string_view piece : pieces) {
        widest = std::max(widest, displayWidth(piece));
    }
    const int indent = (width() - widest) / 2;  // truncated toward zero

    const std::string blanks(static_cast<std::size_t>(std::max(indent, 0)), ' ');
    std::string result;
    for (std::string_view piece : pieces) {
        result += blanks;
        result += piece;
        result += '\n';
    }
    output.write(renderMarkup(result));
}

}  // namespace kolvo

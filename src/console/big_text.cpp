#include "console/big_text.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "console/big_font.hpp"
#include "console/display_width.hpp"
#include "console/text_style.hpp"

namespace kolvo {
namespace {

struct PlacedGlyph {
    std::vector<std::string_view> lines;
    int width = 0;
    const TextStyle* style = nullptr;
};

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

std::string renderBigText(const std::vector<StyledLetter>& letters) {
    std::vector<PlacedGlyph> placed;
    std::size_t rows = 0;
    for (const StyledLetter& letter : letters) {
        const auto glyph = findBigGlyph(letter.character);
        if (!glyph) {
            continue;  // no glyph: neither a gap nor a mark
        }
        PlacedGlyph piece;
        piece.lines = splitLines(*glyph);
        for (std::string_view line : piece.lines) {
            piece.width = std::max(piece.width, displayWidth(line));
        }
        piece.style = &letter.style;
        rows = std::max(rows, piece.lines.size());
        placed.push_back(std::move(piece));
    }
    if (placed.empty()) {
        return "\n";
    }

    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        for (const PlacedGlyph& piece : placed) {
            std::string line(row < piece.lines.size() ? piece.lines[row] : std::string_view{});
            const int fill = piece.width - displayWidth(line);
            line.append(static_cast<std::size_t>(std::max(fill, 0)), ' ');
            text += styledText(*piece.style, line);
        }
        text += '\n';
    }
    return text;
}

}  // namespace kolvo

// The built-in font of block letters for the start-up title.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kolvo {

// One character and its glyph: lines separated by single line feeds, none
// after the last; the lines of one glyph need not be equally long.
struct BigGlyph {
    std::string_view character;
    std::string_view glyph;
};

inline constexpr std::size_t kBigFontSize = 82;

// Letters a-z and A-Z (a capital and its small letter share a glyph), digits,
// the blank and nineteen signs.
extern const std::array<BigGlyph, kBigFontSize> BigFont;

// The glyph of one character, or nothing when the font lacks it.
std::optional<std::string_view> findBigGlyph(std::string_view character);

}  // namespace kolvo

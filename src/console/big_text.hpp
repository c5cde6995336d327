// Big block letters from styled characters.
#pragma once

#include <string>
#include <vector>

#include "console/styled_letter.hpp"

namespace kolvo {

// The rows of the letters' glyphs side by side, each row ending with a line
// feed; every glyph's piece of a row is filled to the glyph's width and styled
// on its own. Characters the font lacks are left out; with no glyph at all the
// result is one empty row.
std::string renderBigText(const std::vector<StyledLetter>& letters);

}  // namespace kolvo

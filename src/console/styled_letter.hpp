// One character of a big-letter title with its style.
#pragma once

#include <string>

#include "console/text_style.hpp"

namespace kolvo {

struct StyledLetter {
    std::string character;  // exactly one Unicode character
    TextStyle style;
};

}  // namespace kolvo

// Lookup tables of the colour markup pass: named styles, CSS colour keywords,
// and the colour and option names of the fg=, bg= and op= attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvo {

struct RgbColour {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

// Parameter text of a named style ("red" gives "0;31"); names are lower case.
std::optional<std::string_view> namedMarkupStyle(std::string_view name);
// One of the 147 colour keywords of CSS Color Module Level 3; lower case.
std::optional<RgbColour> cssColourKeyword(std::string_view name);
// Foreground number of a basic colour name ("red" 31, "bright_red" 91, "default" 39);
// the background number is this plus 10.
std::optional<int> basicColourNumber(std::string_view name);
// SGR number of a text option ("bold" 1, "underscore" 4, ...).
std::optional<int> textOptionNumber(std::string_view name);

}  // namespace kolvo

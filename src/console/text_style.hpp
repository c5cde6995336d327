// SGR colour sequences, styled and coloured text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvo {

// An ordered list of SGR parameter numbers, e.g. {1, 32} for bold green.
using TextStyle = std::vector<int>;

// The reset sequence ESC[0m.
inline constexpr std::string_view kSgrReset = "\x1b[0m";

// Colour on one text: every line wrapped in ESC[c m ... ESC[0m (empty when colour is off).
std::string colouredText(int colour, std::string_view text);
// Per-line treatment, then the whole enclosed once more.
std::string styledText(const TextStyle& style, std::string_view text);

// The parameter text of a style: its numbers joined by semicolons ("1;32").
std::string styleParameters(const TextStyle& style);
// ESC[ parameters m.
std::string sgrStart(std::string_view parameters);
// The text with every SGR sequence (ESC [ digits/semicolons/question marks m) removed.
std::string stripSgrSequences(std::string_view text);

}  // namespace kolvo

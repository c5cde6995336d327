// How many console columns text takes, and how wide the console is.
#pragma once

#include <string_view>

namespace kolvo {

// Columns of the widest line (grapheme clusters, East Asian Width; SGR
// sequences ignored in a line that contains "[0m").
int displayWidth(std::string_view text);

// Visible width of the console on standard output, read anew at every call;
// 80 when it cannot be read.
int consoleWidth();

}  // namespace kolvo

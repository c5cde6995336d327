// Writing a block of lines centred in the console.
#pragma once

#include <functional>
#include <string_view>

#include "console/text_output.hpp"

namespace kolvo {

// Writes `text` and one more line feed to `output`, every line behind the one
// indent that centres the widest line in the width `width()` returns, in a
// single write.
void printCentered(std::string_view text, TextOutput& output, const std::function<int()>& width);

}  // namespace kolvo

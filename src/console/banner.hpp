// The start-up screen: the big-letter title, the attribution and the version.
#pragma once

#include <functional>

#include "console/text_output.hpp"

namespace kolvo {

// Writes the whole start-up screen to standard output, centred in the console.
void printBanner();
// The same to `output`, centred in the width `width()` returns.
void printBanner(TextOutput& output, const std::function<int()>& width);

}  // namespace kolvo

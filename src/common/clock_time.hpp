// Times of day as the clock writes them: the only form a configured time can
// take to ever equal the clock's text.
#pragma once

#include <optional>
#include <string_view>

namespace kolvo {

// Seconds since midnight of `text` when it is exactly HH:MM:SS, hours 00 to 23,
// minutes and seconds 00 to 59. Nothing otherwise.
std::optional<int> clockTimeSeconds(std::string_view text);

}  // namespace kolvo

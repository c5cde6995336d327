// The colour markup pass over console text.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// <red>x</> rendered as colour sequences with colour on, the tags removed with
// colour off; text without "</>" unchanged.
std::string renderMarkup(std::string_view text);

}  // namespace kolvo

// Text between double quotes with escapes, as error texts and Digest fields write it.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// The %q rule: backslash before '"' and '\', \a \b \t \n \v \f \r, \xNN for other
// control bytes, 0x7F and invalid UTF-8, \uNNNN / \UNNNNNNNN for other unprintable
// characters; printable characters, non-ASCII ones included, unchanged.
std::string quoted(std::string_view text);

}  // namespace kolvo

// Keeps passwords out of what the program shows.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// An address text with the password of its user information ("user:password@")
// replaced by "***". Works on the text alone, so an address that does not parse
// is covered too; text without a password comes back unchanged.
std::string withoutPassword(std::string_view address);

}  // namespace kolvo

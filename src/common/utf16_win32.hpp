// UTF-8 text as the UTF-16 that Windows' wide-character calls take.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// Empty for empty or unconvertible text; invalid bytes become U+FFFD.
std::wstring utf16FromUtf8(std::string_view text);

}  // namespace kolvo

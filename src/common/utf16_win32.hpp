// UTF-8 text as the UTF-16 that Windows' wide-character calls take, and back.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// Empty for empty or unconvertible text; invalid bytes become U+FFFD.
std::wstring utf16FromUtf8(std::string_view text);
// The reverse: UTF-16 from a wide-character call as UTF-8 text.
std::string utf8FromUtf16(std::wstring_view text);

}  // namespace kolvo

// Text between UTF-8 and the UTF-16 of Windows' wide-character calls.
#pragma once

#include <string>
#include <string_view>

namespace kolvo {

// Empty for empty or unconvertible text; invalid bytes become U+FFFD.
std::wstring utf16FromUtf8(std::string_view text);

// Empty for empty or unconvertible text; unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(std::wstring_view text);

}  // namespace kolvo

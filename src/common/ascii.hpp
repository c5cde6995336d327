// Small helpers for protocol and markup text, ASCII only: kinds of character,
// letter case, field names compared in any case, hexadecimal digits, blanks at
// the ends. Bytes
// outside ASCII pass through every one of them unchanged, whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvo {

inline constexpr bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

inline constexpr bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline constexpr bool isAsciiAlnum(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c);
}

// A blank: a space or a tab (line ends are not blanks).
inline constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

inline constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with A to Z turned into a to z.
inline std::string asciiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = asciiLower(c);
    }
    return out;
}

// Whether two texts are equal when A to Z count as a to z: how names of
// header fields (and other tokens that ignore case) compare.
inline constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";
inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";

inline constexpr bool isHexDigit(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hexadecimal digit in either case; -1 for any other character.
inline constexpr int hexDigitValue(char c) {
    if (isAsciiDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Bytes written as lower-case hexadecimal, two digits each.
inline std::string lowerHex(const unsigned char* bytes, std::size_t count) {
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kLowerHexDigits[bytes[i] >> 4]);
        text.push_back(kLowerHexDigits[bytes[i] & 0x0f]);
    }
    return text;
}

// The text without the blanks (spaces and tabs) at either end.
inline constexpr std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace kolvo

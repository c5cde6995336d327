// Readers for the tests' side of quoted text (the %q rule) and of the
// "Authorization" value the Digest layer writes. Written independently of the
// code under test so that they check it; header-only, without GoogleTest, so
// that the fuzz targets use them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ascii.hpp"

namespace kolvo::test {

namespace quoted_detail {

inline std::optional<std::uint32_t> hexNumber(std::string_view text, std::size_t at,
                                              std::size_t digits) {
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = hexDigitValue(text[at + i]);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

}  // namespace quoted_detail

// Appends the UTF-8 form of a code point; false (nothing appended) for a
// surrogate or a value beyond U+10FFFF.
inline bool appendUtf8(std::string& out, std::uint32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return false;
    }
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
inline bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (b0 < 0x80) {
            ++at;
            continue;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            code = b0 & 0x1F;
            least = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            code = b0 & 0x0F;
            least = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            code = b0 & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (at + length > text.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(text[at + i]);
            if ((b & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (b & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

// Reads one quoted text starting at text[at] (the opening double quote) and
// moves `at` past its closing quote. Nothing when it is not well formed.
inline std::optional<std::string> readQuoted(std::string_view text, std::size_t& at) {
    using quoted_detail::hexNumber;
    if (at >= text.size() || text[at] != '"') {
        return std::nullopt;
    }
    std::string out;
    std::size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            at = i + 1;
            return out;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            return std::nullopt;
        }
        const char e = text[i + 1];
        i += 2;
        switch (e) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'v':
                out += '\v';
                break;
            case 'f':
                out += '\f';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'x': {
                const std::optional<std::uint32_t> byte = hexNumber(text, i, 2);
                if (!byte) {
                    return std::nullopt;
                }
                out += static_cast<char>(*byte);
                i += 2;
                break;
            }
            case 'u':
            case 'U': {
                const std::size_t digits = e == 'u' ? 4 : 8;
                const std::optional<std::uint32_t> code = hexNumber(text, i, digits);
                if (!code || !appendUtf8(out, *code)) {
                    return std::nullopt;
                }
                i += digits;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// The text a whole quoted text stands for; nothing when it is not exactly one
// well-formed quoted text.
inline std::optional<std::string> unquote(std::string_view text) {
    std::size_t at = 0;
    std::optional<std::string> out = readQuoted(text, at);
    if (!out || at != text.size()) {
        return std::nullopt;
    }
    return out;
}

// One parameter of an "Authorization" value: its name, its value as it stands
// for (quoted values read back), and whether it was quoted.
struct AuthorizationParameter {
    std::string name;
    std::string value;
    bool quoted = false;
};

// Splits "Digest name=value, name="value", ..." into its parameters, in order.
// Nothing when the value does not have that form.
inline std::optional<std::vector<AuthorizationParameter>> splitDigestAuthorization(
    std::string_view text) {
    constexpr std::string_view kScheme = "Digest ";
    if (text.substr(0, kScheme.size()) != kScheme) {
        return std::nullopt;
    }
    std::vector<AuthorizationParameter> parameters;
    std::size_t at = kScheme.size();
    while (true) {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string_view::npos || equals == at) {
            return std::nullopt;
        }
        AuthorizationParameter parameter;
        parameter.name = std::string(text.substr(at, equals - at));
        at = equals + 1;
        if (at < text.size() && text[at] == '"') {
            std::optional<std::string> value = readQuoted(text, at);
            if (!value) {
                return std::nullopt;
            }
            parameter.value = std::move(*value);
            parameter.quoted = true;
        } else {
            std::size_t end = text.find(", ", at);
            end = end == std::string_view::npos ? text.size() : end;
            parameter.value = std::string(text.substr(at, end - at));
            at = end;
        }
        parameters.push_back(std::move(parameter));
        if (at == text.size()) {
            return parameters;
        }
        if (text.substr(at, 2) != ", ") {
            return std::nullopt;
        }
        at += 2;
    }
}

}  // namespace kolvo::test

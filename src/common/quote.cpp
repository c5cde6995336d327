#include "common/quote.hpp"
#include "common/ascii.hpp"

#include <unictype.h>

#include <cstdint>

namespace kolvo {

namespace {

// Decodes one UTF-8 sequence at the start of `text`. Returns the number of
// bytes it takes, or 0 when the first byte does not begin a well-formed
// sequence (stray continuation byte, overlong form, surrogate, beyond
// U+10FFFF, cut short); such a byte is then escaped on its own.
std::size_t decodeUtf8(std::string_view text, char32_t& rune) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        rune = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    char32_t value = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (byte(i) & 0x3F);
    }
    rune = value;
    return length;
}

// Letters, marks, numbers, punctuation and symbols, and the space character;
// every other space, control, format, private-use and unassigned character is not.
bool printable(char32_t rune) {
    if (rune < 0x80)
        return rune >= 0x20 && rune < 0x7F;
    static const uc_general_category_t kShown = uc_general_category_or(
        uc_general_category_or(uc_general_category_or(UC_CATEGORY_L, UC_CATEGORY_M),
                               uc_general_category_or(UC_CATEGORY_N, UC_CATEGORY_P)),
        UC_CATEGORY_S);
    return uc_is_general_category(static_cast<ucs4_t>(rune), kShown);
}

// (libunistring's headers may rename uint32_t on some platforms, so plain types here.)
void appendHex(std::string& out, unsigned long value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kLowerHexDigits[(value >> shift) & 0xF];
    }
}

// A character that is not printable, in its escape form.
void appendEscaped(std::string& out, char32_t rune) {
    switch (rune) {
        case U'\a':
            out += "\\a";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        case U'\v':
            out += "\\v";
            break;
        default:
            if (rune < 0x20 || rune == 0x7F) {
                out += "\\x";
                appendHex(out, rune, 2);
            } else if (rune < 0x10000) {
                out += "\\u";
                appendHex(out, rune, 4);
            } else {
                out += "\\U";
                appendHex(out, rune, 8);
            }
    }
}

// Hands each character of `text` with its bytes to `visit`, in order; a byte
// that does not begin a well-formed UTF-8 sequence is written as \xNN to
// `out` instead.
template <typename Visit>
void eachCharacter(std::string_view text, std::string& out, Visit visit) {
    while (!text.empty()) {
        char32_t rune = 0;
        const std::size_t length = decodeUtf8(text, rune);
        if (length == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text.front()), 2);
            text.remove_prefix(1);
            continue;
        }
        visit(rune, text.substr(0, length));
        text.remove_prefix(length);
    }
}

}  // namespace

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    eachCharacter(text, out, [&out](char32_t rune, std::string_view bytes) {
        if (rune == U'"' || rune == U'\\') {
            out += '\\';
            out += static_cast<char>(rune);
        } else if (printable(rune)) {
            out += bytes;
        } else {
            appendEscaped(out, rune);
        }
    });
    out += '"';
    return out;
}

std::string visibleControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    eachCharacter(text, out, [&out](char32_t rune, std::string_view bytes) {
        if (!printable(rune)) {
            appendEscaped(out, rune);
        } else {
            out += bytes;
        }
    });
    return out;
}

std::vector<std::string> visibleControls(const std::vector<std::string>& texts) {
    std::vector<std::string> shown;
    shown.reserve(texts.size());
    for (const std::string& text : texts) {
        shown.push_back(visibleControls(text));
    }
    return shown;
}

}  // namespace kolvo

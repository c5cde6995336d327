/*
 * Turns address texts into one 16-byte form and compares addresses there. IPv4 is stored
 * IPv4-mapped, so the loopback and prefix tests read the same bytes for both families. The strict
 * forms are tried first, and parseHostAddress falls back to the old IPv4 forms only when they
 * fail. Malformed text yields nothing, never a partly filled address.
 */
#include "horn/ip_address.hpp"

#include <algorithm>
#include <string>

#include "common/ascii.hpp"

namespace kolvo {

namespace {

IpAddress mapped(const std::array<std::uint8_t, 4>& v4) {
    IpAddress ip;
    ip.v4 = true;
    ip.bytes[10] = ip.bytes[11] = 0xff;
    std::copy(v4.begin(), v4.end(), ip.bytes.begin() + 12);
    return ip;
}

// One part of an old-style IPv4 text; none when it is not a number or
// exceeds `max`.
std::optional<std::uint64_t> numericPart(std::string_view part, std::uint64_t max) {
    // The prefix picks the base: "0x7f" is 127, "0177" is 127 and "10" is ten. A lone "0" has no
    // prefix and stays decimal; "0x" with nothing after it is refused below as empty.
    unsigned base = 10;
    if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() > 1 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    if (part.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        // Checked after each digit, so the value is at most `max` before the next multiplication
        // and a long run of digits cannot overflow the 64 bits.
        if (value > max)
            return std::nullopt;
    }
    return value;
}

std::optional<IpAddress> parseOldIpv4(std::string_view text) {
    std::array<std::uint64_t, 4> parts{};
    std::size_t count = 0;
    for (;;) {
        std::size_t dot = text.find('.');
        // A fifth part must be refused before `left` is computed, since 3 - count would wrap
        // around.
        if (count == 4)
            return std::nullopt;
        const std::size_t left = 3 - count;  // bytes after this part if it is the last
        const bool last = dot == std::string_view::npos;
        // The last part fills all remaining bytes: in "127.1" it comes with count 1, so left is 2
        // and it may reach 2^24 - 1. A lone number may reach 2^32 - 1.
        const std::uint64_t max = last ? (std::uint64_t{1} << (8 * (left + 1))) - 1 : 255;
        auto value = numericPart(text.substr(0, dot), max);
        if (!value)
            return std::nullopt;
        parts[count++] = *value;
        if (last)
            break;
        text.remove_prefix(dot + 1);
    }
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i + 1 < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(parts[i]);
    std::uint64_t rest = parts[count - 1];
    // Spreads the last part from the lowest byte upwards. For "127.1" count is 2, so bytes 3, 2
    // and 1 are set to 1, 0 and 0, giving 127.0.0.1.
    for (std::size_t i = 4; i-- > count - 1;) {
        bytes[i] = static_cast<std::uint8_t>(rest & 0xff);
        rest >>= 8;
    }
    return mapped(bytes);
}

// Four decimal numbers of 0 to 255 with dots, without leading zeros.
std::optional<std::array<std::uint8_t, 4>> parseDottedQuad(std::string_view text) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t dot = text.find('.');
        // The dot must be missing exactly at the fourth part: "1.2.3" fails at i = 2, "1.2.3.4.5"
        // at i = 3.
        if ((dot == std::string_view::npos) != (i == 3))
            return std::nullopt;
        const std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            !std::all_of(part.begin(), part.end(), isAsciiDigit))
            return std::nullopt;
        unsigned value = 0;
        for (char c : part)
            value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(value);
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return bytes;
}

// One group of an IPv6 text: one to four hexadecimal digits.
std::optional<std::uint16_t> hexGroup(std::string_view group) {
    if (group.empty() || group.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (char c : group) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // At most four digits were read, so the value fits 16 bits.
    return static_cast<std::uint16_t>(value);
}

// Eight groups with colons, a run of zero groups written "::" at most once,
// the last two groups also as a dotted quad (RFC 4291, section 2.2).
std::optional<IpAddress> parseIpv6(std::string_view text) {
    IpAddress ip;
    std::size_t filled = 0;
    std::optional<std::size_t> gap;  // where "::" stands, in bytes
    if (text.starts_with("::")) {
        gap = 0;
        text.remove_prefix(2);
    } else if (text.starts_with(":")) {
        return std::nullopt;
    }
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        // A dotted quad is accepted only as the last piece, with no colon after it; it takes the
        // place of two groups.
        if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
            const auto quad = parseDottedQuad(group);
            if (!quad || filled + 4 > 16)
                return std::nullopt;
            std::copy(quad->begin(), quad->end(), ip.bytes.begin() + filled);
            filled += 4;
            break;
        }
        const auto value = hexGroup(group);
        if (!value || filled + 2 > 16)
            return std::nullopt;
        ip.bytes[filled++] = static_cast<std::uint8_t>(*value >> 8);
        ip.bytes[filled++] = static_cast<std::uint8_t>(*value & 0xff);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
        if (text.starts_with(":")) {
            if (gap)
                return std::nullopt;
            // Remembers how many bytes precede the "::". In "fe80::" nothing follows, so the loop
            // ends with gap and filled both 2.
            gap = filled;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return std::nullopt;  // a lone ":" at the end
        }
    }
    if (!gap)
        return filled == 16 ? std::optional(ip) : std::nullopt;
    if (filled == 16)
        return std::nullopt;  // "::" stands for at least one group
    // The groups after "::" move to the end; zeros fill the gap.
    std::copy_backward(ip.bytes.begin() + *gap, ip.bytes.begin() + filled, ip.bytes.end());
    // For "fe80::1" gap is 2 and filled 4: bytes 2 and 3 have moved to 14 and 15, and the twelve
    // bytes from 2 to 13 are cleared, including the places the moved ones left.
    std::fill(ip.bytes.begin() + *gap, ip.bytes.begin() + *gap + (16 - filled), 0);
    return ip;
}

}  // namespace

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    if (const auto quad = parseDottedQuad(text))
        return mapped(*quad);
    if (auto zone = text.find('%'); zone != std::string_view::npos)
        text = text.substr(0, zone);
    if (text.find(':') == std::string_view::npos)
        return std::nullopt;
    return parseIpv6(text);
}

std::optional<IpAddress> parseHostAddress(std::string_view text) {
    // "0177.0.0.1" fails here for its leading zero and is then read as octal, giving 127.0.0.1.
    if (auto ip = parseIpAddress(text))
        return ip;
    return parseOldIpv4(text);
}

bool isLoopback(const IpAddress& ip) {
    const bool zeros =
        std::all_of(ip.bytes.begin(), ip.bytes.begin() + 10, [](std::uint8_t b) { return b == 0; });
    if (zeros && ip.bytes[10] == 0xff && ip.bytes[11] == 0xff)
        return ip.bytes[12] == 127;
    return std::all_of(ip.bytes.begin(), ip.bytes.begin() + 15,
                       [](std::uint8_t b) { return b == 0; }) &&
           ip.bytes[15] == 1;
}

bool inPrefix(const IpAddress& ip, const IpAddress& network, int prefixBits) {
    // Compares from the highest bit of byte 0. IPv4 prefixes count the 96 mapped bits too, so a /8
    // is passed as 104; 0 bits match any address, and more than 128 would read past the arrays.
    for (int bit = 0; bit < prefixBits; ++bit) {
        auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
        auto i = static_cast<std::size_t>(bit / 8);
        if ((ip.bytes[i] & mask) != (network.bytes[i] & mask))
            return false;
    }
    return true;
}

}  // namespace kolvo

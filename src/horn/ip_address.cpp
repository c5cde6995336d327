#include "horn/ip_address.hpp"

#include <algorithm>
#include <string>

#include "common/ascii.hpp"
#include "horn/ip_address_platform.hpp"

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
        if (count == 4)
            return std::nullopt;
        const std::size_t left = 3 - count;  // bytes after this part if it is the last
        const bool last = dot == std::string_view::npos;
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
    for (std::size_t i = 4; i-- > count - 1;) {
        bytes[i] = static_cast<std::uint8_t>(rest & 0xff);
        rest >>= 8;
    }
    return mapped(bytes);
}

}  // namespace

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    std::array<std::uint8_t, 4> v4{};
    if (platform::parseAddressText(false, std::string(text), v4.data()))
        return mapped(v4);
    if (auto zone = text.find('%'); zone != std::string_view::npos)
        text = text.substr(0, zone);
    IpAddress ip;
    if (text.find(':') == std::string_view::npos ||
        !platform::parseAddressText(true, std::string(text), ip.bytes.data()))
        return std::nullopt;
    return ip;
}

std::optional<IpAddress> parseHostAddress(std::string_view text) {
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
    for (int bit = 0; bit < prefixBits; ++bit) {
        auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
        auto i = static_cast<std::size_t>(bit / 8);
        if ((ip.bytes[i] & mask) != (network.bytes[i] & mask))
            return false;
    }
    return true;
}

}  // namespace kolvo

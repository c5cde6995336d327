// IP addresses as the transport compares them: for the loopback rule and for
// NO_PROXY entries.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kolvo {

struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
    bool v4 = false;
};

// The standard text forms: IPv4 as four decimal numbers with dots (no
// leading zeros), IPv6 as written in brackets-free form (a zone after "%" is
// dropped). Nothing else.
std::optional<IpAddress> parseIpAddress(std::string_view text);

// What the system resolver takes as a numeric host: the standard forms and
// also the old IPv4 forms of one to four parts, each decimal, octal (leading
// "0") or hexadecimal ("0x"), the last part filling the remaining bytes
// ("127.1", "2130706433", "0x7f.1", "0177.0.0.1").
std::optional<IpAddress> parseHostAddress(std::string_view text);

// 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104.
bool isLoopback(const IpAddress& ip);

// Whether the first `prefixBits` bits (0 to 128, IPv4 counted as mapped) agree.
bool inPrefix(const IpAddress& ip, const IpAddress& network, int prefixBits);

}  // namespace kolvo

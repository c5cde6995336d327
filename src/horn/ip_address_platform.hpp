// The platform's parser of standard address texts (inet_pton).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kolvo::platform {

// Dotted-quad IPv4 text; false when `text` is not one.
bool parseIpv4Text(const std::string& text, std::array<std::uint8_t, 4>& out);
// IPv6 text without brackets or zone; false when `text` is not one.
bool parseIpv6Text(const std::string& text, std::array<std::uint8_t, 16>& out);

}  // namespace kolvo::platform

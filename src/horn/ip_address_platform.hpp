// The platform's parser of standard address texts (inet_pton).
#pragma once

#include <cstdint>
#include <string>

namespace kolvo::platform {

// Dotted-quad IPv4 text into 4 bytes, or IPv6 text without brackets or zone
// into 16; false when `text` is not one.
bool parseAddressText(bool ipv6, const std::string& text, std::uint8_t* out);

}  // namespace kolvo::platform

/*
 * Parses standard address texts into bytes in network order with inet_pton, whose result is 1 only
 * for valid text.
 */
#include <arpa/inet.h>

#include "horn/ip_address_platform.hpp"

namespace kolvo::platform {

bool parseIpv4Text(const std::string& text, std::array<std::uint8_t, 4>& out) {
    return inet_pton(AF_INET, text.c_str(), out.data()) == 1;
}

bool parseIpv6Text(const std::string& text, std::array<std::uint8_t, 16>& out) {
    return inet_pton(AF_INET6, text.c_str(), out.data()) == 1;
}

}  // namespace kolvo::platform

#include <winsock2.h>
#include <ws2tcpip.h>

#include "horn/ip_address_platform.hpp"

bool kolvo::platform::parseAddressText(bool ipv6, const std::string& text, std::uint8_t* out) {
    return inet_pton(ipv6 ? AF_INET6 : AF_INET, text.c_str(), out) == 1;
}

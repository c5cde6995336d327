#include "horn/ip_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kolvo {
namespace {

// The address as 32 hexadecimal digits, IPv4 as mapped.
std::optional<std::string> hexOf(std::string_view text) {
    const std::optional<IpAddress> ip = parseIpAddress(text);
    if (!ip)
        return std::nullopt;
    std::string hex;
    for (std::uint8_t b : ip->bytes) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 0xf];
    }
    return hex;
}

TEST(IpAddress, ReadsTheStandardFormsAndNothingElse) {
    const struct {
        const char* text;
        std::optional<std::string> hex;
    } cases[] = {
        {"127.0.0.1", "00000000000000000000ffff7f000001"},
        {"255.255.255.255", "00000000000000000000ffffffffffff"},
        {"0.0.0.0", "00000000000000000000ffff00000000"},
        {"::1", "00000000000000000000000000000001"},
        {"::", "00000000000000000000000000000000"},
        {"fe80::1%eth0", "fe800000000000000000000000000001"},
        {"2001:DB8::8:800:200C:417A", "20010db8000000000008080020 0c417a"},
        {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
        {"1::", "00010000000000000000000000000000"},
        {"::ffff:127.0.0.1", "00000000000000000000ffff7f000001"},
        {"1:2:3:4:5:6:1.2.3.4", "00010002000300040005000601020304"},
        // Not standard forms.
        {"127.1", std::nullopt},
        {"0177.0.0.1", std::nullopt},
        {"1.2.3.256", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.", std::nullopt},
        {"", std::nullopt},
        {":1", std::nullopt},
        {"1:", std::nullopt},
        {"1:::2", std::nullopt},
        {"1::2::3", std::nullopt},
        {"12345::", std::nullopt},
        {"1:2:3:4:5:6:7:8:9", std::nullopt},
        {"1:2:3:4:5:6:7::8", std::nullopt},
        {"1:2:3:4:5:6:7", std::nullopt},
        {"g::1", std::nullopt},
        {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt},
        {"horn.local", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<std::string> expected = c.hex;
        if (expected)
            std::erase(*expected, ' ');
        EXPECT_EQ(hexOf(c.text), expected) << c.text;
    }
}

}  // namespace
}  // namespace kolvo

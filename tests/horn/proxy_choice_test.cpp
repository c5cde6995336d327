#include "horn/proxy_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "horn/ip_address.hpp"

namespace kolvo {
namespace {

TEST(ProxyChoice, FollowsSchemeNoProxyAndTheLoopbackRule) {
    ProxySettings env;
    env.httpProxy = "http://proxy.test:3128";
    env.httpsProxy = "http://secure-proxy.test:3128";
    env.noProxy =
        " internal.test, .corp.test,*.wild.test , 10.0.0.0/8, 192.168.1.7,"
        "[fd00::1]:8443, only-port.test:8080, fe80::/10 ,";
    struct Case {
        std::string scheme, host, proxy;
    };
    const std::string http = env.httpProxy, https = env.httpsProxy;
    const std::vector<Case> cases = {
        {"http", "horn.test", http},
        {"https", "horn.test", https},
        {"http", "localhost", ""},
        {"http", "LocalHost:8080", ""},
        {"http", "127.0.0.1:80", ""},
        {"https", "127.200.3.4", ""},
        {"http", "[::1]:8080", ""},
        {"http", "[::ffff:127.0.0.1]", ""},
        // Numeric forms the resolver takes for loopback addresses.
        {"http", "127.1:8080", ""},
        {"http", "2130706433", ""},
        {"http", "0x7f.1", ""},
        {"http", "0177.0.0.1", ""},
        {"http", "0x7F000001", ""},
        {"http", "127.0.1", ""},
        {"http", "128.1", http},
        {"http", "0x80.1", http},
        {"http", "127.1.2.3.4", http},
        {"http", "127.09.0.1", http},
        {"http", "internal.test", ""},
        {"http", "a.internal.test", ""},
        {"http", "notinternal.test", http},
        {"http", "corp.test", http},
        {"http", "x.corp.test", ""},
        {"http", "y.wild.test", ""},
        {"http", "10.20.30.40", ""},
        {"http", "11.0.0.1", http},
        {"http", "192.168.1.7:81", ""},
        {"http", "192.168.1.8", http},
        {"https", "[fd00::1]:8443", ""},
        {"https", "[fd00::1]", https},
        {"http", "only-port.test:8080", ""},
        {"http", "only-port.test", http},
        {"http", "[fe80::abcd]", ""},
        {"http", "[fd00::2]", http},
    };
    for (const auto& c : cases) {
        Url url;
        url.scheme = c.scheme;
        url.host = c.host;
        // Minimal split, as the URL parser does it: brackets off, port apart.
        EXPECT_EQ(proxyFor(url, env), c.proxy) << c.scheme << "://" << c.host;
    }

    env.noProxy = "*";
    Url anything;
    anything.scheme = "http";
    anything.host = "horn.test";
    EXPECT_EQ(proxyFor(anything, env), "");

    ProxySettings onlyHttp;
    onlyHttp.httpProxy = "http://proxy.test:3128";
    anything.scheme = "https";
    EXPECT_EQ(proxyFor(anything, onlyHttp), "");
}

TEST(IpAddressText, TakesTheStandardFormsAndTheResolversOldIpv4Forms) {
    struct Case {
        std::string text;
        bool standard;  // read by parseIpAddress
        bool host;      // read by parseHostAddress
        bool loopback;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", true, true, true},     {"10.1.2.3", true, true, false},
        {"::1", true, true, true},           {"::ffff:127.9.9.9", true, true, true},
        {"fe80::1%eth0", true, true, false}, {"::2", true, true, false},
        {"127.1", false, true, true},        {"2130706433", false, true, true},
        {"0x7f.1", false, true, true},       {"0177.0.0.01", false, true, true},
        {"4294967295", false, true, false},  {"4294967296", false, false, false},
        {"1.2.3.256", false, false, false},  {"1.2.65536", false, false, false},
        {"08.0.0.1", false, false, false},   {"0x", false, false, false},
        {"1..2", false, false, false},       {"1.2.3.4.", false, false, false},
        {"horn.test", false, false, false},  {"", false, false, false},
        {"1:2:3", false, false, false},
    };
    for (const auto& c : cases) {
        const std::optional<IpAddress> standard = parseIpAddress(c.text);
        const std::optional<IpAddress> host = parseHostAddress(c.text);
        EXPECT_EQ(standard.has_value(), c.standard) << c.text;
        ASSERT_EQ(host.has_value(), c.host) << c.text;
        if (host) {
            EXPECT_EQ(isLoopback(*host), c.loopback) << c.text;
        }
    }
    // The old forms stand for the same address as the standard one.
    EXPECT_EQ(parseHostAddress("10.0x10.0402")->bytes, parseIpAddress("10.16.1.2")->bytes);
}

}  // namespace
}  // namespace kolvo

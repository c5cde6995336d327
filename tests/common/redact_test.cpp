#include "common/redact.hpp"

#include <gtest/gtest.h>

namespace kolvo {
namespace {

TEST(WithoutPassword, HidesThePasswordOfAnAddressHoweverItIsWritten) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"http://10.0.0.5/cgi-bin/horn?x=1", "http://10.0.0.5/cgi-bin/horn?x=1"},
        {"http://admin:s3cret@10.0.0.5/horn", "http://admin:***@10.0.0.5/horn"},
        {"http://admin@10.0.0.5/horn", "http://admin@10.0.0.5/horn"},
        // An empty password is shown as it is: "***" would claim one.
        {"http://admin:@host/", "http://admin:@host/"},
        {"http:admin:@host/", "http:admin:@host/"},
        // An "@" inside the password: the last one ends the user information.
        {"https://u:p@ss:w@rd@host:8443/a", "https://u:***@host:8443/a"},
        // "@" and ":" after the authority belong to the path or query.
        {"http://host/a:b@c?d:e@f", "http://host/a:b@c?d:e@f"},
        {"http://u:p@host/a:b@c", "http://u:***@host/a:b@c"},
        {"http://u:p@[::1]:8080/", "http://u:***@[::1]:8080/"},
        // A password holding "#", "/", "?" or a blank cuts the address short
        // where it is parsed: hidden up to the last "@".
        {"http://admin:se#cret3@127.0.0.1:8080/horn", "http://admin:***@127.0.0.1:8080/horn"},
        {"http://admin:se/cret@127.0.0.1/horn", "http://admin:***@127.0.0.1/horn"},
        {"http://admin:se?cret@127.0.0.1/horn?x=1", "http://admin:***@127.0.0.1/horn?x=1"},
        {"http://admin:se cret@127.0.0.1/horn", "http://admin:***@127.0.0.1/horn"},
        {"http://admin:a#b/c?d@e@127.0.0.1/horn", "http://admin:***@127.0.0.1/horn"},
        // A password of digits then "/" reads as a port: hidden all the same.
        {"http://admin:1234/5678@127.0.0.1/horn", "http://admin:***@127.0.0.1/horn"},
        // Without "//", or with one "/" only.
        {"http:admin:secret1@127.0.0.1:8080/horn", "http:admin:***@127.0.0.1:8080/horn"},
        {"http:/admin:secret2@127.0.0.1:8080/horn", "http:/admin:***@127.0.0.1:8080/horn"},
        {"u:secret@host", "u:***@host"},
        {"ad_min:secret@host/x", "ad_min:***@host/x"},
        {"ad min:secret@host/x", "ad min:***@host/x"},
        // Addresses that do not parse are covered all the same.
        {"http://u:secret@[::1/horn", "http://u:***@[::1/horn"},
        {"HTTPS://user:p:w@x@h:1/a@b", "HTTPS://user:***@h:1/a@b"},
        {"//user:pw@h", "//user:***@h"},
        {"/path:x@y", "/path:x@y"},
        // Proxy addresses of any scheme, with a blank or a port out of range.
        {"ftp://puser:ppass1@127.0.0.1:18020", "ftp://puser:***@127.0.0.1:18020"},
        {"socks9://puser:ppass1@127.0.0.1:18020", "socks9://puser:***@127.0.0.1:18020"},
        {"http://puser:ppass1@127.0.0.1:99999", "http://puser:***@127.0.0.1:99999"},
        // An empty or unusable host: the address does not parse, and the text rule hides.
        {"http:///admin:Hunter2@127.0.0.1:8080/horn", "http:///admin:***@127.0.0.1:8080/horn"},
        {"https:///admin:Hunter2@127.0.0.1/horn", "https:///admin:***@127.0.0.1/horn"},
        {"http:////admin:Hunter2@127.0.0.1/horn", "http:////admin:***@127.0.0.1/horn"},
        {"http://@/admin:PW@127.0.0.1/horn", "http://@/admin:***@127.0.0.1/horn"},
        {"http://#admin:PW@127.0.0.1/horn", "http://#admin:***@127.0.0.1/horn"},
        {"http://?admin:PW@127.0.0.1/horn", "http://?admin:***@127.0.0.1/horn"},
        {"http://:80/admin:PW@127.0.0.1/horn", "http://:***@127.0.0.1/horn"},
        {"http://[]/admin:PW@127.0.0.1/horn", "http://[]/admin:***@127.0.0.1/horn"},
        // A host holding what no host can: the parser refuses it, so the text rule hides.
        {"http://a^b/admin:Hunter2@127.0.0.1/horn", "http://a^b/admin:***@127.0.0.1/horn"},
        {"http://%zz/admin:Hunter2@127.0.0.1/horn", "http://%zz/admin:***@127.0.0.1/horn"},
        {"http://{x}/admin:Hunter2@127.0.0.1/horn", "http://{x}/admin:***@127.0.0.1/horn"},
        {"http://a%41/admin:Hunter2@h/", "http://a%41/admin:***@h/"},
        {"http://[::1%25%2F]/admin:Hunter2@h/", "http://[:***@h/"},
        {"http://[::1]x/admin:Hunter2@h/", "http://[:***@h/"},
        // ... while one the parser takes keeps what lies in its path.
        {"http://a%C3%A9/x:y@h", "http://a%C3%A9/x:y@h"},
        {"http://[fe80::1%25en%200]:80/x:y@h", "http://[fe80::1%25en%200]:80/x:y@h"},
        {"http://a[b]/x:y@h", "http://a[b]/x:y@h"},
        {"http://[::1%25%41]/x:y@h", "http://[::1%25%41]/x:y@h"},
        // An address that parses with a host and holds no password shows unchanged.
        {"http://127.0.0.1:40633/horn@x?q=a@b", "http://127.0.0.1:40633/horn@x?q=a@b"},
        {"http://127.0.0.1:40633/a@b/c?d#e@f", "http://127.0.0.1:40633/a@b/c?d#e@f"},
        // ... and one that parses with a host and a password masks only its own.
        {"http://u:p@127.0.0.1:40633/horn@x?q=a@b.lan",
         "http://u:***@127.0.0.1:40633/horn@x?q=a@b.lan"},
        {"http://admin:1234/5678@127.0.0.1:1/horn", "http://admin:***@127.0.0.1:1/horn"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutPassword(c.address), c.shown) << c.address;
    }
}

TEST(WithoutPassword, HidesPasswordsOfAddressesQuotedInAMessage) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Unsupported proxy scheme for 'ftp://puser:ppass1@127.0.0.1:18020'",
         "Unsupported proxy scheme for 'ftp://puser:***@127.0.0.1:18020'"},
        {"Unsupported proxy syntax in 'http://puser:pp ass@127.0.0.1:18020'",
         "Unsupported proxy syntax in 'http://puser:***@127.0.0.1:18020'"},
        {"Unsupported proxy syntax in 'puser:ppass@127.0.0.1:99999'",
         "Unsupported proxy syntax in 'puser:***@127.0.0.1:99999'"},
        {"Uses proxy env variable HTTP_PROXY=http://p:q@h:1 (x)",
         "Uses proxy env variable HTTP_PROXY=http://p:***@h:1 (x)"},
        {R"(Get "http:admin:secret1@127.0.0.1:8080/horn": no host in request URL)",
         R"(Get "http:admin:***@127.0.0.1:8080/horn": no host in request URL)"},
        {R"(Get "http:///admin:Hunter2@127.0.0.1:8080/horn": no host in request URL)",
         R"(Get "http:///admin:***@127.0.0.1:8080/horn": no host in request URL)"},
        {R"(Get "http://@/admin:PW@127.0.0.1/horn": no host in request URL)",
         R"(Get "http://@/admin:***@127.0.0.1/horn": no host in request URL)"},
        {R"(Get "http://a:b@h/" and "http://c:d@i/")",
         R"(Get "http://a:***@h/" and "http://c:***@i/")"},
        // An address in quotes reaches its closing quote, so what follows stays readable.
        {R"(Location "http://a:b#c@h:x/": parse "http://a:***@h:x/": invalid port)",
         R"(Location "http://a:***@h:x/": parse "http://a:***@h:x/": invalid port)"},
        {R"(Get "http:a:b\"c@h/": x@y)", R"(Get "http:a:***@h/": x@y)"},
        {"in 'ftp://u:it's@h:1' (x@y)", "in 'ftp://u:***@h:1' (x@y)"},
        // Messages with an "@" but no password stay as they are.
        {R"(Get "http://127.0.0.1:8080/horn": digest: expected '=', got @)",
         R"(Get "http://127.0.0.1:8080/horn": digest: expected '=', got @)"},
        {"SSL: certificate subject name 'horn@site' does not match target host name '10.0.0.5'",
         "SSL: certificate subject name 'horn@site' does not match target host name '10.0.0.5'"},
        {"Failed to connect to 127.0.0.1 port 8080 after 0 ms: connection refused",
         "Failed to connect to 127.0.0.1 port 8080 after 0 ms: connection refused"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutPassword(c.text), c.shown) << c.text;
    }
}

TEST(AddressWithoutPassword, HidesWhatMayBeAPasswordOfOneAddressBlanksAndAll) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        // A value cut at " #": the blank ends no word here.
        {"http://admin:1234 #5678@127.0.0.1/horn", "http://admin:***@127.0.0.1/horn"},
        {"http://admin:se cret #1@h/", "http://admin:***@h/"},
        {"admin:pw #1@h", "admin:***@h"},
        // Whatever stands between the first ":" and the last "@" may be one.
        {"http://h:80/a #b:c@d", "http://h:***@d"},
        // Without an "@" after a ":" there is none.
        {"http://h:80/horn #1", "http://h:80/horn #1"},
        {"http://admin@h/ #1", "http://admin@h/ #1"},
        {"http://h/x@y:z", "http://h/x@y:z"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressWithoutPassword(c.address), c.shown) << c.address;
    }
}

TEST(AddressCutAtPassword, HoldsAnAddressToHideAPasswordWhenItsCommentHasAnAtOrItHasNoHost) {
    const struct {
        const char* value;
        const char* comment;
        bool hidden;
    } cases[] = {
        // The rest of the line names the host: the cut fell in the user information.
        {"http://admin:Hun", "ter2@127.0.0.1:9/horn", true},
        {"http://admin:12/34", "Hunter2@10.0.0.5/horn", true},
        {"http://10.0.0.5/horn", "ask admin@example.com", true},
        // No "@" after the cut: user information and no host that could be meant.
        {"http://admin:Hun", "ter2", true},
        {"admin:Hun", "ter2", true},
        {"http://admin:1a/x", "2", true},
        // A host that could be meant: a port, one after user information, an
        // IPv6 literal, an empty port, none at all.
        {"http://admin:12/34", "5", false},
        {"http://h:80/horn", "1", false},
        {"http://u:pw@h/x", "a", false},
        {"http://[::1]:80/x", "a", false},
        {"http://h:", "x", false},
        {"http://h/api/horn", "2", false},
        {"", "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressCutAtPassword(c.value, c.comment), c.hidden)
            << c.value << " #" << c.comment;
    }
}

TEST(WithoutCutAddress, ShowsNothingOfTheAddressAfterItsSlashesInAnyText) {
    const struct {
        const char* address;
        const char* text;
        const char* shown;
    } cases[] = {
        {"http://admin:Hun", "http://admin:Hun", "http://***"},
        {"http://admin:Hun", R"(parse "http://admin:Hun": invalid port ":Hun" after host)",
         R"(parse "http://***": invalid port ":***" after host)"},
        {"http://admin:12/34", R"(Get "http://admin:12/34": Could not resolve host: admin)",
         R"(Get "http://***": Could not resolve host: ***)"},
        {"http://localhost:12/34",
         "Failed to connect to localhost port 12 after 0 ms: Couldn't connect to server",
         "Failed to connect to *** port *** after 0 ms: Couldn't connect to server"},
        // Without its "//" the whole address is hidden.
        {"admin:Hun", "admin:Hun", "***"},
        // A piece inside a longer word is part of that word.
        {"http://admin:Hun", "administrators Hunt", "administrators Hunt"},
        // Nothing to hide.
        {"http://", "http://x", "http://x"},
        {"", "text", "text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutCutAddress(c.text, c.address), c.shown) << c.text;
    }
}

TEST(WithoutPassword, HidingTwiceChangesNothing) {
    for (const char* text : {"http://admin:se#cret3@127.0.0.1:8080/horn", "u:secret@host",
                             "Unsupported proxy syntax in 'http://puser:pp ass@127.0.0.1:18020'"}) {
        const std::string once = withoutPassword(text);
        EXPECT_EQ(withoutPassword(once), once) << text;
    }
}

}  // namespace
}  // namespace kolvo

#include "common/redact.hpp"

#include <gtest/gtest.h>

namespace kolvo {
namespace {

TEST(WithoutPassword, HidesThePasswordOfTheUserInformationOnly) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"http://10.0.0.5/cgi-bin/horn?x=1", "http://10.0.0.5/cgi-bin/horn?x=1"},
        {"http://admin:s3cret@10.0.0.5/horn", "http://admin:***@10.0.0.5/horn"},
        {"http://admin@10.0.0.5/horn", "http://admin@10.0.0.5/horn"},
        {"http://admin:@host/", "http://admin:***@host/"},
        // An "@" inside the password: the last one ends the user information.
        {"https://u:p@ss:w@rd@host:8443/a", "https://u:***@host:8443/a"},
        // "@" and ":" after the authority belong to the path or query.
        {"http://host/a:b@c?d:e@f", "http://host/a:b@c?d:e@f"},
        // Addresses that do not parse are covered all the same.
        {"http://u:secret@[::1/horn", "http://u:***@[::1/horn"},
        {"u:secret@host", "u:***@host"},
        {"HTTPS://user:p:w@x@h:1/a@b", "HTTPS://user:***@h:1/a@b"},
        {"//user:pw@h", "//user:***@h"},
        {"/path:x@y", "/path:x@y"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutPassword(c.address), c.shown) << c.address;
    }
}

}  // namespace
}  // namespace kolvo

#include "horn/url.hpp"

#include <gtest/gtest.h>

namespace kolvo {
namespace {

std::string testName(const char* name) {
    return name;
}

// --- Texts that parse -------------------------------------------------------

struct ParsedCase {
    const char* name;
    std::string_view text;
    const char* scheme;
    const char* opaque;
    const char* host;
    const char* path;
    const char* rawPath;
    const char* rawQuery;
    const char* fragment;
    const char* target;   // requestTarget()
    const char* written;  // toString()
};

void PrintTo(const ParsedCase& c, std::ostream* os) {
    *os << c.name;
}

class UrlParseTest : public ::testing::TestWithParam<ParsedCase> {};

TEST_P(UrlParseTest, SplitsTheTextIntoItsParts) {
    const ParsedCase& c = GetParam();
    ParsedUrl url = parseUrl(c.text);
    ASSERT_TRUE(url) << url.error().text;
    EXPECT_EQ(url.value().scheme, c.scheme);
    EXPECT_EQ(url.value().opaque, c.opaque);
    EXPECT_EQ(url.value().host, c.host);
    EXPECT_EQ(url.value().path, c.path);
    EXPECT_EQ(url.value().rawPath, c.rawPath);
    EXPECT_EQ(url.value().rawQuery, c.rawQuery);
    EXPECT_EQ(url.value().fragment, c.fragment);
    EXPECT_EQ(url.value().requestTarget(), c.target);
    EXPECT_EQ(url.value().toString(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlParseTest,
    ::testing::Values(
        ParsedCase{"HostOnly", "http://horn.local", "http", "", "horn.local", "", "", "", "", "/",
                   "http://horn.local"},
        ParsedCase{"SchemeLowerCasedHostKept", "HTTP://Horn.LOCAL:8080/a/b?x=1&y=2#top", "http", "",
                   "Horn.LOCAL:8080", "/a/b", "", "x=1&y=2", "top", "/a/b?x=1&y=2",
                   "http://Horn.LOCAL:8080/a/b?x=1&y=2#top"},
        ParsedCase{"QueryWithoutPath", "http://h?q=1", "http", "", "h", "", "", "q=1", "", "/?q=1",
                   "http://h?q=1"},
        ParsedCase{"EmptyQueryKept", "http://h/p?", "http", "", "h", "/p", "", "", "", "/p?",
                   "http://h/p?"},
        ParsedCase{"FragmentNeverInTarget", "http://h/p#a%20b", "http", "", "h", "/p", "", "",
                   "a b", "/p", "http://h/p#a%20b"},
        ParsedCase{"EscapedSlashKeptAsWritten", "http://h/a%2Fb/c%20d", "http", "", "h", "/a/b/c d",
                   "/a%2Fb/c%20d", "", "", "/a%2Fb/c%20d", "http://h/a%2Fb/c%20d"},
        ParsedCase{"LowerCaseEscapeKept", "http://h/%7euser", "http", "", "h", "/~user", "/%7euser",
                   "", "", "/%7euser", "http://h/%7euser"},
        ParsedCase{"BlankInPathEscaped", "http://h/a b", "http", "", "h", "/a b", "/a b", "", "",
                   "/a%20b", "http://h/a%20b"},
        ParsedCase{"NonAsciiPathEscaped", "http://h/caf\xc3\xa9", "http", "", "h", "/caf\xc3\xa9",
                   "/caf\xc3\xa9", "", "", "/caf%C3%A9", "http://h/caf%C3%A9"},
        // A query as written, but for what a request target cannot carry.
        ParsedCase{"QueryBlankAndNonAsciiEscaped",
                   "http://h/horn?x=1 HTTP/1.0\xc2\x85"
                   "Foo: bar",
                   "http", "", "h", "/horn", "",
                   "x=1 HTTP/1.0\xc2\x85"
                   "Foo: bar",
                   "", "/horn?x=1%20HTTP/1.0%C2%85Foo:%20bar",
                   "http://h/horn?x=1%20HTTP/1.0%C2%85Foo:%20bar"},
        ParsedCase{"QueryEscapesAndDelimitersKept",
                   R"(http://h/?a=%41%7e%zz&b=c/d?e:f@g!$'()*+,;=~|{}^`\[])", "http", "", "h", "/",
                   "", R"(a=%41%7e%zz&b=c/d?e:f@g!$'()*+,;=~|{}^`\[])", "",
                   R"(/?a=%41%7e%zz&b=c/d?e:f@g!$'()*+,;=~|{}^`\[])",
                   R"(http://h/?a=%41%7e%zz&b=c/d?e:f@g!$'()*+,;=~|{}^`\[])"},
        ParsedCase{"QueryQuotesAndAnglesEscaped", R"(http://h/p?q="<a>")", "http", "", "h", "/p",
                   "", R"(q="<a>")", "", "/p?q=%22%3Ca%3E%22", "http://h/p?q=%22%3Ca%3E%22"},
        ParsedCase{"SubDelimitersInPath", "http://h/a;b,c=d:e@f", "http", "", "h", "/a;b,c=d:e@f",
                   "", "", "", "/a;b,c=d:e@f", "http://h/a;b,c=d:e@f"},
        ParsedCase{"Ipv6WithPort", "http://[::1]:8080/x", "http", "", "[::1]:8080", "/x", "", "",
                   "", "/x", "http://[::1]:8080/x"},
        ParsedCase{"Ipv6Zone", "http://[fe80::1%25eth0]/", "http", "", "[fe80::1%eth0]", "/", "",
                   "", "", "/", "http://[fe80::1%25eth0]/"},
        ParsedCase{"EmptyPort", "http://h:/", "http", "", "h:", "/", "", "", "", "/", "http://h:/"},
        ParsedCase{"NonAsciiHostEscapeDecoded", "http://caf%C3%A9.example/", "http", "",
                   "caf\xc3\xa9.example", "/", "", "", "", "/", "http://caf%C3%A9.example/"},
        ParsedCase{"OpaqueAfterScheme", "mailto:horn@example.com", "mailto", "horn@example.com", "",
                   "", "", "", "", "horn@example.com", "mailto:horn@example.com"},
        ParsedCase{"HostNameTakenForScheme", "localhost:8080/horn", "localhost", "8080/horn", "",
                   "", "", "", "", "8080/horn", "localhost:8080/horn"},
        ParsedCase{"SingleSlashAfterScheme", "http:/path", "http", "", "", "/path", "", "", "",
                   "/path", "http:/path"},
        ParsedCase{"Empty", "", "", "", "", "", "", "", "", "/", ""},
        ParsedCase{"AbsolutePath", "/a/b?c", "", "", "", "/a/b", "", "c", "", "/a/b?c", "/a/b?c"},
        ParsedCase{"NetworkPath", "//h:81/x", "", "", "h:81", "/x", "", "", "", "/x", "//h:81/x"},
        ParsedCase{"RelativePath", "a/b", "", "", "", "a/b", "", "", "", "a/b", "a/b"},
        ParsedCase{"Asterisk", "*", "", "", "", "*", "", "", "", "*", "*"}),
    [](const auto& testCase) { return testName(testCase.param.name); });

TEST(UrlHostTest, HostnamePortAndOrigin) {
    struct Case {
        const char* text;
        const char* hostname;
        const char* port;
        const char* origin;
    } cases[] = {
        {"http://horn.local/", "horn.local", "", "http://horn.local"},
        {"http://horn.local:8080/", "horn.local", "8080", "http://horn.local:8080"},
        {"http://horn.local:/", "horn.local", "", "http://horn.local"},
        {"http://[::1]/", "::1", "", "http://[::1]"},
        {"http://[2001:db8::7]:443/", "2001:db8::7", "443", "http://[2001:db8::7]:443"},
        {"http://u:p@10.0.0.5:81/", "10.0.0.5", "81", "http://10.0.0.5:81"},
        // One server, however its address is written.
        {"HTTP://Horn.LOCAL:80/a?b#c", "Horn.LOCAL", "80", "http://horn.local"},
        {"https://horn.local:0443/", "horn.local", "0443", "https://horn.local"},
        {"https://horn.local:80/", "horn.local", "80", "https://horn.local:80"},
        {"http://[::1]:00/", "::1", "00", "http://[::1]:0"},
    };
    for (const Case& c : cases) {
        ParsedUrl url = parseUrl(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url.value().hostname(), c.hostname) << c.text;
        EXPECT_EQ(url.value().port(), c.port) << c.text;
        EXPECT_EQ(url.value().origin(), c.origin) << c.text;
    }
}

TEST(UrlUserInfoTest, DecodedAndWrittenBackEscaped) {
    ParsedUrl url = parseUrl("http://ad%20min:p%40ss%3Aw%2Fd!$&'()*+,;=@horn.local/x");
    ASSERT_TRUE(url) << url.error().text;
    EXPECT_TRUE(url.value().hasUserInfo);
    EXPECT_TRUE(url.value().hasPassword);
    EXPECT_EQ(url.value().username, "ad min");
    EXPECT_EQ(url.value().password, "p@ss:w/d!$&'()*+,;=");
    EXPECT_EQ(url.value().host, "horn.local");
    EXPECT_EQ(url.value().requestTarget(), "/x");
    EXPECT_EQ(url.value().toString(),
              "http://ad%20min:p%40ss%3Aw%2Fd%21$&%27%28%29%2A+,;=@horn.local/x");
    EXPECT_EQ(url.value().redacted(), "http://ad%20min:***@horn.local/x");
}

TEST(UrlUserInfoTest, LastAtSignEndsTheUserInformation) {
    ParsedUrl url = parseUrl("http://me@home:se@cret@horn.local/");
    ASSERT_TRUE(url) << url.error().text;
    EXPECT_EQ(url.value().username, "me@home");
    EXPECT_EQ(url.value().password, "se@cret");
    EXPECT_EQ(url.value().host, "horn.local");
}

TEST(UrlUserInfoTest, RedactedOnlyTouchesAPassword) {
    struct Case {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"http://user:secret@h/p?q#f", "http://user:***@h/p?q#f"},
        {"http://user:@h/", "http://user:@h/"},  // no password to hide
        {"http://user@h/", "http://user@h/"},
        {"http://h/", "http://h/"},
        {"https://a:b@[::1]:8443/", "https://a:***@[::1]:8443/"},
        // A path with an "@" behind a host is the path, shown as it is.
        {"http://127.0.0.1:40633/horn@x?q=a@b", "http://127.0.0.1:40633/horn@x?q=a@b"},
        // Without a host, what reads as user information is hidden all the same.
        {"http:///admin:Hunter2@127.0.0.1:8080/horn", "http:///admin:***@127.0.0.1:8080/horn"},
        {"http://@/admin:PW@127.0.0.1/horn", "http://@/admin:***@127.0.0.1/horn"},
    };
    for (const Case& c : cases) {
        ParsedUrl url = parseUrl(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url.value().redacted(), c.redacted) << c.text;
    }
}

TEST(UrlWriteTest, HandMadeUrlWritesItsPathEscaped) {
    Url url;
    url.scheme = "http";
    url.host = "horn.local";
    url.path = "/a b/c?d";
    url.rawQuery = "x=1";
    EXPECT_EQ(url.requestTarget(), "/a%20b/c%3Fd?x=1");
    EXPECT_EQ(url.toString(), "http://horn.local/a%20b/c%3Fd?x=1");
    url.rawPath = "/a%2Fb";  // no longer stands for path: ignored
    EXPECT_EQ(url.requestTarget(), "/a%20b/c%3Fd?x=1");
}

// --- Texts that do not parse ------------------------------------------------

struct FailedCase {
    const char* name;
    std::string_view text;
    const char* error;
    UrlFaultKind kind;
};

void PrintTo(const FailedCase& c, std::ostream* os) {
    *os << c.name;
}

class UrlParseErrorTest : public ::testing::TestWithParam<FailedCase> {};

TEST_P(UrlParseErrorTest, NamesTheTextAndTheReason) {
    ParsedUrl url = parseUrl(GetParam().text);
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().text, GetParam().error);
    EXPECT_EQ(url.error().kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlParseErrorTest,
    ::testing::Values(
        FailedCase{
            "Ipv4WithPortNoScheme", "192.168.1.10:80/horn",
            R"(parse "192.168.1.10:80/horn": first path segment in URL cannot contain colon)",
            UrlFaultKind::kColonInFirstSegment},
        FailedCase{"BlankBeforeScheme", " http://horn.local/",
                   R"(parse " http://horn.local/": first path segment in URL cannot contain colon)",
                   UrlFaultKind::kColonInFirstSegment},
        FailedCase{"LeadingColon", "://horn.local",
                   R"(parse "://horn.local": missing protocol scheme)",
                   UrlFaultKind::kMissingScheme},
        FailedCase{"PortNotNumeric", "http://horn.local:80a/",
                   R"(parse "http://horn.local:80a/": invalid port ":80a" after host)",
                   UrlFaultKind::kInvalidPort},
        FailedCase{"NegativePort", "http://horn.local:-1/",
                   R"(parse "http://horn.local:-1/": invalid port ":-1" after host)",
                   UrlFaultKind::kInvalidPort},
        FailedCase{"Ipv6WithoutClosingBracket", "http://[::1/x",
                   R"(parse "http://[::1/x": missing ']' in host)", UrlFaultKind::kInvalidHost},
        FailedCase{"Ipv6GarbageAfterBracket", "http://[::1]x/",
                   R"(parse "http://[::1]x/": invalid port "x" after host)",
                   UrlFaultKind::kInvalidPort},
        FailedCase{"BadEscapeInPath", "http://h/%zz",
                   R"(parse "http://h/%zz": invalid URL escape "%zz")",
                   UrlFaultKind::kInvalidEscape},
        FailedCase{"EscapeCutShort", "http://h/a%4",
                   R"(parse "http://h/a%4": invalid URL escape "%4")",
                   UrlFaultKind::kInvalidEscape},
        FailedCase{"AsciiEscapeInHost", "http://a%2fb/",
                   R"(parse "http://a%2fb/": invalid URL escape "%2f")",
                   UrlFaultKind::kInvalidEscape},
        FailedCase{"BlankInHost", "http://ho st/",
                   R"(parse "http://ho st/": invalid character " " in host name)",
                   UrlFaultKind::kInvalidHost},
        FailedCase{"BlankInUserInfo", "http://us er@h/",
                   R"(parse "http://us er@h/": invalid userinfo)", UrlFaultKind::kInvalidUserinfo},
        FailedCase{"ControlCharacter", "http://h/a\nb",
                   R"(parse "http://h/a\nb": invalid control character in URL)",
                   UrlFaultKind::kControlCharacter},
        FailedCase{"DeleteCharacter", "http://h/\x7f",
                   R"(parse "http://h/\x7f": invalid control character in URL)",
                   UrlFaultKind::kControlCharacter},
        FailedCase{"FaultBeforeFragmentCutsIt", "http://h/%zz#frag",
                   R"(parse "http://h/%zz": invalid URL escape "%zz")",
                   UrlFaultKind::kInvalidEscape},
        FailedCase{"FaultInFragmentShowsAll", "http://h/#%zz",
                   R"(parse "http://h/#%zz": invalid URL escape "%zz")",
                   UrlFaultKind::kInvalidEscape},
        FailedCase{"PasswordNeverShown", "http://admin:s3cret@h:x/",
                   R"(parse "http://admin:***@h:x/": invalid port ":x" after host)",
                   UrlFaultKind::kInvalidPort},
        FailedCase{"BadEscapeInPasswordNotQuoted", "http://admin:s3%zzcret@h/#top",
                   R"(parse "http://admin:***@h/": invalid URL escape in password)",
                   UrlFaultKind::kInvalidEscape},
        // A password holding "#", "/" or "?" cuts the address short where it
        // is parsed; neither the text nor the reason shows a piece of it.
        FailedCase{"NumberSignInPassword", "http://admin:se#cret3@127.0.0.1:8080/horn",
                   R"(parse "http://admin:***@127.0.0.1:8080/horn": invalid password in URL )"
                   R"((write "#", "/" and "?" in it as %23, %2F and %3F))",
                   UrlFaultKind::kInvalidPassword},
        FailedCase{"SlashInPassword", "http://admin:se/cret@127.0.0.1/horn#f",
                   R"(parse "http://admin:***@127.0.0.1/horn": invalid password in URL )"
                   R"((write "#", "/" and "?" in it as %23, %2F and %3F))",
                   UrlFaultKind::kInvalidPassword},
        FailedCase{"BlankInPassword", "http://admin:se cret@127.0.0.1/horn",
                   R"(parse "http://admin:***@127.0.0.1/horn": invalid userinfo)",
                   UrlFaultKind::kInvalidUserinfo},
        FailedCase{"FaultOutsideThePassword", "http://admin:se#cret3@127.0.0.1:80a/horn",
                   R"(parse "http://admin:***@127.0.0.1:80a/horn": invalid port ":80a" after host)",
                   UrlFaultKind::kInvalidPort},
        // A host no host can be: the text rule hides the password in the path.
        FailedCase{"InvalidCharacterInHost", "http://a^b/admin:Hunter2@127.0.0.1/horn",
                   R"(parse "http://a^b/admin:***@127.0.0.1/horn": invalid character "^" in )"
                   R"(host name)",
                   UrlFaultKind::kInvalidHost},
        FailedCase{"BadEscapeInHost", "http://%zz/admin:Hunter2@127.0.0.1/horn",
                   R"(parse "http://%zz/admin:***@127.0.0.1/horn": invalid URL escape "%zz")",
                   UrlFaultKind::kInvalidEscape},
        FailedCase{"BraceInHost", "http://{x}/admin:Hunter2@127.0.0.1/horn",
                   R"(parse "http://{x}/admin:***@127.0.0.1/horn": invalid character "{" in )"
                   R"(host name)",
                   UrlFaultKind::kInvalidHost},
        FailedCase{"EmptyPasswordShownAsItIs", "http://admin:@h:x/",
                   R"(parse "http://admin:@h:x/": invalid port ":x" after host)",
                   UrlFaultKind::kInvalidPort}),
    [](const auto& testCase) { return testName(testCase.param.name); });

// --- Resolving a Location against the request's URL --------------------------

struct ResolveCase {
    const char* reference;
    const char* resolved;
};

void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << '"' << c.reference << '"';
}

class ResolveReferenceTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveReferenceTest, FollowsRfc3986Examples) {
    ParsedUrl base = parseUrl("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    ParsedUrl resolved = resolveReference(base.value(), GetParam().reference);
    ASSERT_TRUE(resolved) << resolved.error().text;
    EXPECT_EQ(resolved.value().toString(), GetParam().resolved);
}

// RFC 3986, section 5.4.1, and some of section 5.4.2.
INSTANTIATE_TEST_SUITE_P(
    Rfc3986, ResolveReferenceTest,
    ::testing::Values(
        ResolveCase{"g:h", "g:h"}, ResolveCase{"g", "http://a/b/c/g"},
        ResolveCase{"./g", "http://a/b/c/g"}, ResolveCase{"g/", "http://a/b/c/g/"},
        ResolveCase{"/g", "http://a/g"}, ResolveCase{"//g", "http://g"},
        ResolveCase{"?y", "http://a/b/c/d;p?y"}, ResolveCase{"g?y", "http://a/b/c/g?y"},
        ResolveCase{"#s", "http://a/b/c/d;p?q#s"}, ResolveCase{"g#s", "http://a/b/c/g#s"},
        ResolveCase{"g?y#s", "http://a/b/c/g?y#s"}, ResolveCase{";x", "http://a/b/c/;x"},
        ResolveCase{"g;x", "http://a/b/c/g;x"}, ResolveCase{"g;x?y#s", "http://a/b/c/g;x?y#s"},
        ResolveCase{"", "http://a/b/c/d;p?q"}, ResolveCase{".", "http://a/b/c/"},
        ResolveCase{"./", "http://a/b/c/"}, ResolveCase{"..", "http://a/b/"},
        ResolveCase{"../", "http://a/b/"}, ResolveCase{"../g", "http://a/b/g"},
        ResolveCase{"../..", "http://a/"}, ResolveCase{"../../", "http://a/"},
        ResolveCase{"../../g", "http://a/g"}, ResolveCase{"../../../g", "http://a/g"},
        ResolveCase{"/./g", "http://a/g"}, ResolveCase{"/../g", "http://a/g"},
        ResolveCase{"g.", "http://a/b/c/g."}, ResolveCase{"..g", "http://a/b/c/..g"},
        ResolveCase{"./../g", "http://a/b/g"}, ResolveCase{"g/./h", "http://a/b/c/g/h"},
        ResolveCase{"g/../h", "http://a/b/c/h"}, ResolveCase{"HTTPS://B/x/../y", "https://B/y"}));

TEST(ResolveReferenceTest, KeepsTheBaseAuthorityForRelativeReferences) {
    ParsedUrl base = parseUrl("http://user:pw@[::1]:8080/dir/page?x=1");
    ASSERT_TRUE(base);
    ParsedUrl resolved = resolveReference(base.value(), "next%20page?y=2");
    ASSERT_TRUE(resolved) << resolved.error().text;
    EXPECT_EQ(resolved.value().host, "[::1]:8080");
    EXPECT_EQ(resolved.value().username, "user");
    EXPECT_EQ(resolved.value().path, "/dir/next page");
    EXPECT_EQ(resolved.value().requestTarget(), "/dir/next%20page?y=2");
}

TEST(ResolveReferenceTest, BaseWithoutPathGetsARootedOne) {
    ParsedUrl base = parseUrl("http://h");
    ASSERT_TRUE(base);
    ParsedUrl resolved = resolveReference(base.value(), "g");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved.value().toString(), "http://h/g");
}

TEST(ResolveReferenceTest, EscapesInTheReferenceSurvive) {
    ParsedUrl base = parseUrl("http://h/a/b");
    ASSERT_TRUE(base);
    ParsedUrl resolved = resolveReference(base.value(), "x%2Fy/../z");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved.value().requestTarget(), "/a/z");
    resolved = resolveReference(base.value(), "c%2Fd");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved.value().requestTarget(), "/a/c%2Fd");
}

TEST(ResolveReferenceTest, AReferenceThatDoesNotParseGivesTheParserError) {
    ParsedUrl base = parseUrl("http://h/");
    ASSERT_TRUE(base);
    ParsedUrl resolved = resolveReference(base.value(), "http://h:port/");
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().text, R"(parse "http://h:port/": invalid port ":port" after host)");
}

}  // namespace
}  // namespace kolvo

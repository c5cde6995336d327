#include "horn/digest_challenge.hpp"

#include <gtest/gtest.h>

namespace kolvo {
namespace {

using Entries = std::vector<std::string>;

const std::string kEnd = "digest: unexpected end of challenge";

TEST(DigestChallengeReader, ReadsParameters) {
    struct Case {
        const char* text;  // after "Digest "
        DigestChallenge want;
    };
    auto challenge = [](auto&& fill) {
        DigestChallenge c;
        fill(c);
        return c;
    };
    const Case cases[] = {
        {R"(realm="r", nonce="n", qop="auth", opaque="o")", challenge([](auto& c) {
             c.realm = "r";
             c.nonce = "n";
             c.qop = Entries{"auth"};
             c.opaque = "o";
         })},
        // Any run of commas and blanks separates; no separator after a quote is fine.
        {R"(realm="r",,, ,nonce="n"   opaque="o"algorithm=SHA-256)", challenge([](auto& c) {
             c.realm = "r";
             c.nonce = "n";
             c.opaque = "o";
             c.algorithm = "SHA-256";
         })},
        // Backslash takes the next character literally; commas and blanks inside quotes stay.
        {R"(realm="a\"b\\c\d, e f")", challenge([](auto& c) { c.realm = R"(a"b\cd, e f)"; })},
        // A token ends at a comma or blank, the next parameter follows.
        {"algorithm=MD5-sess,qop=auth-int", challenge([](auto& c) {
             c.algorithm = "MD5-sess";
             c.qop = Entries{"auth-int"};
         })},
        // Last value wins; names match only in lower case; unknown names ignored.
        {R"(nonce="1", Realm="x", nonce="2", foo="bar", realm=r)", challenge([](auto& c) {
             c.nonce = "2";
             c.realm = "r";
         })},
        // qop split at commas, untrimmed; an empty qop is one empty entry.
        {R"(qop="auth-int, auth")", challenge([](auto& c) {
             c.qop = Entries{"auth-int", " auth"};
         })},
        {R"(qop="auth,auth-int")", challenge([](auto& c) {
             c.qop = Entries{"auth", "auth-int"};
         })},
        {R"(qop="")", challenge([](auto& c) { c.qop = Entries{""}; })},
        // Empty token value at the very end.
        {"realm=", challenge([](auto&) {})},
        // userhash and stale in any letter case; domain split at white space.
        {R"(userhash=TRUE, stale="tRuE", domain="/a  http://h/b	/c", charset=UTF-8)",
         challenge([](auto& c) {
             c.userhash = true;
             c.stale = true;
             c.domain = Entries{"/a", "http://h/b", "/c"};
             c.charset = "UTF-8";
         })},
        {"userhash=yes, stale=false", challenge([](auto&) {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = parseDigestParameters(c.text);
        ASSERT_TRUE(got.ok()) << got.error().text;
        const DigestChallenge& g = got.value();
        EXPECT_EQ(g.realm, c.want.realm);
        EXPECT_EQ(g.nonce, c.want.nonce);
        EXPECT_EQ(g.opaque, c.want.opaque);
        EXPECT_EQ(g.algorithm, c.want.algorithm);
        EXPECT_EQ(g.qop, c.want.qop);
        EXPECT_EQ(g.userhash, c.want.userhash);
        EXPECT_EQ(g.stale, c.want.stale);
        EXPECT_EQ(g.domain, c.want.domain);
        EXPECT_EQ(g.charset, c.want.charset);
    }
}

TEST(DigestChallengeReader, FailureReasons) {
    const std::pair<std::string, std::string> cases[] = {
        {"", kEnd},
        {R"( realm="r")", "digest: expected '=', got  "},  // second blank after "Digest"
        {R"(realm="r",)", kEnd},
        {R"(realm="r" )", kEnd},
        {R"(realm="r", , )", kEnd},
        {"realm", kEnd},
        {R"(realm="r)", kEnd},
        {R"(realm="r\")", kEnd},
        {R"(realm="r\)", kEnd},
        {R"(realm "r")", "digest: expected '=', got  "},
        {R"(,realm="r")", "digest: expected '=', got ,"},
        {"realm=r;nonce=n", "digest: expected '=', got ;"},
        {"algorithm=SHA/256", "digest: expected '=', got /"},
        {"nonce=abc+def", "digest: expected '=', got +"},
        {"re_alm=x", "digest: expected '=', got _"},
        {"realm=x\tnonce=y", "digest: expected '=', got \t"},
        {"r\xC3\xA9"
         "alm=x",
         "digest: expected '=', got \xC3\xA9"},
        {"r\xE9"
         "alm=x",
         "digest: expected '=', got \xEF\xBF\xBD"},
        {R"(realm="r", Basic realm="b")", "digest: expected '=', got  "},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        auto got = parseDigestParameters(text);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text, reason);
    }
}

TEST(DigestChallengeSearch, ChoosesTheFirstUsable) {
    struct Case {
        const char* name;
        std::vector<std::string> values;
        std::optional<std::string> usableNonce;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {"plain", {R"(Digest realm="r", nonce="a", qop="auth")"}, "a", std::nullopt},
        {"no qop", {R"(Digest realm="r", nonce="a")"}, "a", std::nullopt},
        {"each algorithm",
         {R"(Digest nonce="a", algorithm=MD5)", R"(Digest nonce="b", algorithm=SHA-256)"},
         "a",
         std::nullopt},
        {"SHA-512", {R"(Digest nonce="c", algorithm=SHA-512)"}, "c", std::nullopt},
        {"SHA-512-256", {R"(Digest nonce="d", algorithm="SHA-512-256")"}, "d", std::nullopt},
        {"Basic only", {R"(Basic realm="r")"}, std::nullopt, std::nullopt},
        {"no fields", {}, std::nullopt, std::nullopt},
        {"lower-case digest", {R"(digest realm="r", nonce="a")"}, std::nullopt, std::nullopt},
        {"tab after Digest", {"Digest\trealm=\"r\", nonce=\"a\""}, std::nullopt, std::nullopt},
        {"bare word", {"Digest"}, std::nullopt, std::nullopt},
        {"MD5-sess", {R"(Digest nonce="a", algorithm=MD5-sess)"}, std::nullopt, std::nullopt},
        {"sha-256 in lower case",
         {R"(Digest nonce="a", algorithm=sha-256)"},
         std::nullopt,
         std::nullopt},
        {"qop without auth", {R"(Digest nonce="a", qop="auth-conf")"}, std::nullopt, std::nullopt},
        {"empty qop", {R"(Digest nonce="a", qop="")"}, std::nullopt, std::nullopt},
        {"blank before auth", {R"(Digest nonce="a", qop=" auth")"}, std::nullopt, std::nullopt},
        {"SHA-256 then MD5",
         {R"(Digest nonce="s", algorithm=SHA-256)", R"(Digest nonce="m", algorithm=MD5)"},
         "s",
         std::nullopt},
        {"MD5-sess then MD5",
         {R"(Digest nonce="x", algorithm=MD5-sess)", R"(Digest nonce="m", algorithm=MD5)"},
         "m",
         std::nullopt},
        {"Basic then Digest", {R"(Basic realm="r")", R"(Digest nonce="a")"}, "a", std::nullopt},
        {"unreadable then usable",
         {R"(Digest nonce="a",)", R"(Digest nonce="b")"},
         "b",
         std::nullopt},
        {"usable then unreadable",
         {R"(Digest nonce="a")", R"(Digest nonce="b",)"},
         "a",
         std::nullopt},
        {"unreadable only", {R"(Basic realm="r")", R"(Digest nonce="a",)"}, std::nullopt, kEnd},
        {"last unreadable wins",
         {R"(Digest nonce="a",)", R"(Digest nonce;)", R"(Digest nonce="b", algorithm=MD5-sess)"},
         std::nullopt,
         "digest: expected '=', got ;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DigestChallengeSearch got = findDigestChallenge(c.values);
        ASSERT_EQ(got.usable.has_value(), c.usableNonce.has_value());
        if (got.usable) {
            EXPECT_EQ(got.usable->nonce, *c.usableNonce);
        }
        if (c.failure) {
            ASSERT_TRUE(got.failure.has_value());
            EXPECT_EQ(got.failure->text, *c.failure);
        } else if (!got.usable) {
            EXPECT_FALSE(got.failure.has_value());
        }
    }
}

}  // namespace
}  // namespace kolvo

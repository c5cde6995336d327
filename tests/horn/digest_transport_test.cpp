#include "horn/digest_transport.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <set>

#include "common/quote.hpp"
#include "horn/digest_response.hpp"
#include "horn/secure_random.hpp"
#include "support/fake_transport.hpp"

namespace kolvo {
namespace {

// Answers from a script and records every request it was given.
using ScriptedTransport = test::FakeTransport;

HttpResponse answer(int code, std::string text, std::vector<HeaderField> headers = {},
                    std::string body = {}) {
    HttpResponse r;
    r.statusCode = code;
    r.statusText = std::move(text);
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

HttpResponse ok() {
    return answer(200, "200 OK");
}

HttpResponse challenge401(const std::string& challenge) {
    return answer(401, "401 Unauthorized", {{"WWW-Authenticate", challenge}},
                  "<html>401 page</html>");
}

Url url(std::string host, std::string path) {
    Url u;
    u.scheme = "http";
    u.host = std::move(host);
    u.path = std::move(path);
    return u;
}

HttpRequest get(std::string host, std::string path) {
    HttpRequest r;
    r.url = url(std::move(host), std::move(path));
    return r;
}

std::optional<std::string> authorization(const HttpRequest& r) {
    std::optional<std::string> found;
    for (const auto& [name, value] : r.headers) {
        if (name == "Authorization") {
            EXPECT_FALSE(found.has_value()) << "two Authorization fields";
            found = value;
        }
    }
    return found;
}

// The parameters of an Authorization value written by the layer, in order.
std::vector<std::pair<std::string, std::string>> parameters(const std::string& value) {
    EXPECT_EQ(value.rfind("Digest ", 0), 0u) << value;
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 7;
    while (pos < value.size()) {
        std::size_t end = value.find(", ", pos);
        if (end == std::string::npos) {
            end = value.size();
        }
        const std::string part = value.substr(pos, end - pos);
        const std::size_t eq = part.find('=');
        std::string v = part.substr(eq + 1);
        if (v.size() >= 2 && v.front() == '"') {
            v = v.substr(1, v.size() - 2);
        }
        out.emplace_back(part.substr(0, eq), v);
        pos = end + 2;
    }
    return out;
}

std::vector<std::string> names(const std::vector<std::pair<std::string, std::string>>& ps) {
    std::vector<std::string> n;
    for (const auto& p : ps) {
        n.push_back(p.first);
    }
    return n;
}

std::string param(const std::vector<std::pair<std::string, std::string>>& ps,
                  const std::string& name) {
    for (const auto& p : ps) {
        if (p.first == name) {
            return p.second;
        }
    }
    return "<absent>";
}

const std::string kChallenge = R"(Digest realm="horn", nonce="n1", qop="auth", opaque="op")";

TEST(DigestTransport, PassesAnswersOtherThan401Through) {
    ScriptedTransport next;
    next.answers = {answer(302, "302 Found", {{"Location", "/x"}})};
    DigestTransport layer("user", "pw", url("h", "/"), next);
    auto got = layer.roundTrip(get("h", "/"), 2048);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value().statusText, "302 Found");
    EXPECT_EQ(got.value().header("Location"), "/x");
    ASSERT_EQ(next.requests.size(), 1u);
    EXPECT_FALSE(authorization(next.requests[0]));
}

TEST(DigestTransport, AnswersAChallengeOnceWithParametersInOrder) {
    ScriptedTransport next;
    next.answers = {challenge401(kChallenge), ok(), challenge401(kChallenge), ok()};
    DigestTransport layer("user", "pw", url("127.0.0.1:8080", "/"), next);
    HttpRequest request = get("127.0.0.1:8080", "/horn");
    request.url.rawQuery = "on=1";
    request.headers = {{"Referer", "http://x/"}};
    const HttpRequest before = request;

    auto got = layer.roundTrip(request, 2048);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got.value().statusText, "200 OK");
    ASSERT_EQ(next.requests.size(), 2u);
    EXPECT_FALSE(authorization(next.requests[0]));
    EXPECT_EQ(request.headers, before.headers);  // the caller's request is untouched

    const HttpRequest& second = next.requests[1];
    EXPECT_EQ(second.url.toString(), request.url.toString());
    const auto auth = authorization(second);
    ASSERT_TRUE(auth);
    EXPECT_TRUE(std::regex_match(
        *auth, std::regex(R"(Digest username="user", realm="horn", nonce="n1", uri="/horn\?on=1", )"
                          R"(cnonce="[0-9a-f]{16}", opaque="op", qop=auth, nc=00000001, )"
                          R"(response="[0-9a-f]{32}")")))
        << *auth;
    bool refererKept = false;
    for (const auto& h : second.headers) {
        refererKept = refererKept || h == HeaderField{"Referer", "http://x/"};
    }
    EXPECT_TRUE(refererKept);

    // The response is the one for the cnonce sent.
    const auto ps = parameters(*auth);
    DigestChallenge c;
    c.realm = "horn";
    c.nonce = "n1";
    c.opaque = "op";
    c.qop = std::vector<std::string>{"auth"};
    EXPECT_EQ(param(ps, "response"),
              digestResponse(c, {"user", "pw", "GET", "/horn?on=1", 1, param(ps, "cnonce")}));

    // A new layer (the next horn request) starts bare and draws a new cnonce.
    DigestTransport again("user", "pw", url("127.0.0.1:8080", "/"), next);
    ASSERT_TRUE(again.roundTrip(request, 2048).ok());
    ASSERT_EQ(next.requests.size(), 4u);
    EXPECT_FALSE(authorization(next.requests[2]));
    const auto ps2 = parameters(*authorization(next.requests[3]));
    EXPECT_EQ(param(ps2, "nc"), "00000001");
    EXPECT_NE(param(ps2, "cnonce"), param(ps, "cnonce"));
}

TEST(DigestTransport, UriIsTheTargetSentWithItsEscapes) {
    ScriptedTransport next;
    next.answers = {challenge401(kChallenge), ok()};
    DigestTransport layer("user", "pw", url("h", "/"), next);
    HttpRequest request = get("h", "/a b");
    request.url.rawQuery =
        "x=1 HTTP/1.0\xc2\x85"
        "Foo: bar";
    ASSERT_TRUE(layer.roundTrip(request, 2048).ok());
    ASSERT_EQ(next.requests.size(), 2u);
    EXPECT_EQ(param(parameters(*authorization(next.requests[1])), "uri"),
              "/a%20b?x=1%20HTTP/1.0%C2%85Foo:%20bar");
}

TEST(DigestTransport, ReproducesTheRfcExampleWithAFixedCnonce) {
    ScopedCnonceSource fixed(
        [] { return std::string("f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"); });
    const std::pair<std::string, std::string> cases[] = {
        {"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
        {"SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
    };
    for (const auto& [algorithm, response] : cases) {
        ScriptedTransport next;
        next.answers = {
            challenge401("Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", "
                         "algorithm=" +
                         algorithm +
                         ", nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
                         "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""),
            ok()};
        DigestTransport layer("Mufasa", "Circle of Life", url("www.example.org", "/"), next);
        ASSERT_TRUE(layer.roundTrip(get("www.example.org", "/dir/index.html"), 0).ok());
        ASSERT_EQ(next.requests.size(), 2u);
        EXPECT_EQ(
            authorization(next.requests[1]),
            "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
            "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", "
            "algorithm=" +
                algorithm +
                ", cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", "
                "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\", qop=auth, "
                "nc=00000001, response=\"" +
                response + "\"");
    }
}

TEST(DigestTransport, SecondUnauthorizedIsHandedBackUnchanged) {
    ScriptedTransport next;
    HttpResponse denied =
        answer(401, "401 Nope", {{"WWW-Authenticate", kChallenge}, {"X-A", "1"}}, "denied");
    next.answers = {challenge401(kChallenge), denied};
    DigestTransport layer("user", "wrong", url("h", "/"), next);
    auto got = layer.roundTrip(get("h", "/"), 4096);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(next.requests.size(), 2u);
    EXPECT_EQ(got.value().statusText, "401 Nope");
    EXPECT_EQ(got.value().headers, denied.headers);
    EXPECT_EQ(got.value().body, "denied");
}

TEST(DigestTransport, UnusableChallengeHandsBackThe401) {
    for (const std::string value :
         {R"(Basic realm="r")", R"(Digest nonce="a", algorithm=MD5-sess)",
          R"(digest realm="r", nonce="a")", R"(Digest nonce="a", qop="")"}) {
        SCOPED_TRACE(value);
        ScriptedTransport next;
        next.answers = {challenge401(value)};
        DigestTransport layer("user", "pw", url("h", "/"), next);
        auto got = layer.roundTrip(get("h", "/"), 2048);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(got.value().statusText, "401 Unauthorized");
        EXPECT_EQ(next.requests.size(), 1u);
    }
}

TEST(DigestTransport, UnreadableChallengeFailsWithoutASecondRequest) {
    ScriptedTransport next;
    next.answers = {answer(401, "401 Unauthorized",
                           {{"WWW-Authenticate", R"(Digest realm="r", nonce="a",)"},
                            {"www-authenticate", R"(Basic realm="r")"}})};
    DigestTransport layer("user", "pw", url("h", "/"), next);
    auto got = layer.roundTrip(get("h", "/"), 2048);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text, "digest: unexpected end of challenge");
    EXPECT_EQ(next.requests.size(), 1u);

    // A usable challenge in a later field is still answered.
    ScriptedTransport later;
    later.answers = {answer(401, "401 Unauthorized",
                            {{"WWW-Authenticate", R"(Digest realm="r", nonce="a";)"},
                             {"WWW-AUTHENTICATE", R"(Digest realm="r", nonce="b")"}}),
                     ok()};
    DigestTransport layer2("user", "pw", url("h", "/"), later);
    ASSERT_TRUE(layer2.roundTrip(get("h", "/"), 2048).ok());
    ASSERT_EQ(later.requests.size(), 2u);
    EXPECT_EQ(param(parameters(*authorization(later.requests[1])), "nonce"), "b");
}

TEST(DigestTransport, TransportFailuresPassThrough) {
    ScriptedTransport next;
    next.answers = {RequestFailure{"connection refused"}};
    DigestTransport layer("user", "pw", url("h", "/"), next);
    auto got = layer.roundTrip(get("h", "/"), 2048);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text, "connection refused");

    ScriptedTransport retry;
    retry.answers = {challenge401(kChallenge), RequestFailure{"connection reset"}};
    DigestTransport layer2("user", "pw", url("h", "/"), retry);
    auto got2 = layer2.roundTrip(get("h", "/"), 2048);
    ASSERT_FALSE(got2.ok());
    EXPECT_EQ(got2.error().text, "connection reset");
}

TEST(DigestTransport, NoQopChallengeGetsTheShortForm) {
    ScriptedTransport next;
    next.answers = {challenge401(R"(Digest realm="r", nonce="a", algorithm=SHA-512)"), ok()};
    DigestTransport layer("user", "pw", url("h", "/"), next);
    ASSERT_TRUE(layer.roundTrip(get("h", "/p"), 2048).ok());
    const auto ps = parameters(*authorization(next.requests.at(1)));
    EXPECT_EQ(names(ps), (std::vector<std::string>{"username", "realm", "nonce", "uri", "algorithm",
                                                   "response"}));
    EXPECT_EQ(param(ps, "response").size(), 128u);
}

HttpRequest get(std::string scheme, std::string host, std::string path) {
    HttpRequest r = get(std::move(host), std::move(path));
    r.url.scheme = std::move(scheme);
    return r;
}

TEST(DigestTransport, RemembersTheHornsChallengeForLaterHopsToItsOrigin) {
    ScriptedTransport next;
    next.answers = {challenge401(kChallenge), ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok()};
    DigestTransport layer("user", "pw", url("dev.local:8080", "/a"), next);
    ASSERT_TRUE(layer.roundTrip(get("dev.local:8080", "/a"), 2048).ok());
    // The same origin, other paths, the host in other letter case: authenticated
    // at once, the count goes on.
    ASSERT_TRUE(layer.roundTrip(get("dev.local:8080", "/b"), 2048).ok());
    ASSERT_TRUE(layer.roundTrip(get("DEV.Local:08080", "/c?x=1"), 2048).ok());
    // Another port, scheme or host goes out bare.
    ASSERT_TRUE(layer.roundTrip(get("dev.local", "/d"), 2048).ok());
    ASSERT_TRUE(layer.roundTrip(get("dev.local:8081", "/d"), 2048).ok());
    ASSERT_TRUE(layer.roundTrip(get("https", "dev.local:8080", "/d"), 2048).ok());
    ASSERT_TRUE(layer.roundTrip(get("other.local:8080", "/a"), 2048).ok());
    // Back at the horn, the count goes on.
    ASSERT_TRUE(layer.roundTrip(get("dev.local:8080", "/e"), 2048).ok());
    ASSERT_EQ(next.requests.size(), 9u);

    std::set<std::string> cnonces;
    const std::pair<std::size_t, const char*> counted[] = {
        {1, "00000001"}, {2, "00000002"}, {3, "00000003"}, {8, "00000004"}};
    for (const auto& [index, nc] : counted) {
        const auto auth = authorization(next.requests[index]);
        ASSERT_TRUE(auth) << index;
        const auto ps = parameters(*auth);
        EXPECT_EQ(param(ps, "nc"), nc);
        EXPECT_EQ(param(ps, "nonce"), "n1");
        EXPECT_EQ(param(ps, "uri"), next.requests[index].url.requestTarget());
        cnonces.insert(param(ps, "cnonce"));
    }
    EXPECT_EQ(cnonces.size(), 4u);
    for (std::size_t bare : {4, 5, 6, 7}) {
        EXPECT_FALSE(authorization(next.requests[bare])) << bare;
    }
}

TEST(DigestTransport, AChallengeFromAnotherOriginIsHandedBackUnanswered) {
    // The horn redirects to a host that asks for Digest credentials over a
    // nonce of its own choosing: it gets no answer computed from the password.
    const char* const others[][2] = {
        {"http", "127.0.0.2:8080"},   // another host
        {"http", "127.0.0.1:8081"},   // another port
        {"https", "127.0.0.1:8080"},  // another scheme
        {"http", "[::1]:8080"},
    };
    for (const auto& [scheme, host] : others) {
        SCOPED_TRACE(std::string(scheme) + "://" + host);
        ScriptedTransport next;
        next.answers = {challenge401(kChallenge), ok(),
                        challenge401(R"(Digest realm="r", nonce="attacker-fixed")"),
                        challenge401(R"(Digest realm="r", nonce="attacker-fixed")")};
        DigestTransport layer("user", "pw", url("127.0.0.1:8080", "/horn"), next);
        ASSERT_TRUE(layer.roundTrip(get("127.0.0.1:8080", "/horn"), 2048).ok());

        for (int hop = 0; hop < 2; ++hop) {
            auto got = layer.roundTrip(get(scheme, host, "/steal"), 2048);
            ASSERT_TRUE(got.ok());
            EXPECT_EQ(got.value().statusText, "401 Unauthorized");
            EXPECT_EQ(got.value().header("WWW-Authenticate"),
                      R"(Digest realm="r", nonce="attacker-fixed")");
        }
        ASSERT_EQ(next.requests.size(), 4u);
        EXPECT_FALSE(authorization(next.requests[2]));
        EXPECT_FALSE(authorization(next.requests[3]));
        EXPECT_EQ(next.limits[2], 2048u);  // read as the caller asked, not drained for a retry
    }
}

TEST(DigestTransport, AnIpv6HornIsKnownByItsOrigin) {
    ScriptedTransport next;
    next.answers = {challenge401(kChallenge), ok(), ok(), ok()};
    DigestTransport layer("user", "pw", url("[::1]:8080", "/a"), next);
    ASSERT_TRUE(layer.roundTrip(get("[::1]:8080", "/a"), 2048).ok());
    ASSERT_TRUE(layer.roundTrip(get("[::1]:8080", "/b"), 2048).ok());
    ASSERT_TRUE(layer.roundTrip(get("[::1]", "/c"), 2048).ok());
    ASSERT_EQ(next.requests.size(), 4u);
    EXPECT_EQ(param(parameters(*authorization(next.requests[2])), "nc"), "00000002");
    EXPECT_FALSE(authorization(next.requests[3]));
}

TEST(DigestTransport, EveryUnauthorizedReplacesOrDropsTheRememberedChallenge) {
    ScriptedTransport next;
    next.answers = {
        challenge401(kChallenge), ok(),
        // A hop with the remembered challenge is refused with a new nonce:
        // answered once more with the new one, counted afresh.
        challenge401(R"(Digest realm="horn", nonce="n2", qop="auth", stale=true)"), ok(), ok(),
        // The retry itself is refused with a newer challenge: handed back, but remembered.
        challenge401(R"(Digest realm="horn", nonce="n3", qop="auth")"),
        challenge401(R"(Digest realm="horn", nonce="n4", qop="auth")"), ok(),
        // Refused without any challenge: the host is forgotten.
        answer(401, "401 Unauthorized"), ok()};
    DigestTransport layer("user", "pw", url("h", "/"), next);
    auto nonceAndNc = [&](std::size_t i) {
        const auto auth = authorization(next.requests.at(i));
        if (!auth) {
            return std::string("bare");
        }
        const auto ps = parameters(*auth);
        return param(ps, "nonce") + "/" + param(ps, "nc");
    };

    ASSERT_TRUE(layer.roundTrip(get("h", "/1"), 2048).ok());  // 0 bare, 1 n1/1
    ASSERT_TRUE(layer.roundTrip(get("h", "/2"), 2048).ok());  // 2 n1/2 refused, 3 n2/1
    ASSERT_TRUE(layer.roundTrip(get("h", "/3"), 2048).ok());  // 4 n2/2
    auto refused = layer.roundTrip(get("h", "/4"), 2048);     // 5 n2/3 refused, 6 n3/1 refused
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused.value().statusCode, 401);
    ASSERT_TRUE(layer.roundTrip(get("h", "/5"), 2048).ok());  // 7 n4/1
    ASSERT_TRUE(layer.roundTrip(get("h", "/6"), 2048).ok());  // 8 n4/2 refused bare 401
    ASSERT_TRUE(layer.roundTrip(get("h", "/7"), 2048).ok());  // 9 bare

    const std::vector<std::string> want = {
        "bare",        "n1/00000001", "n1/00000002", "n2/00000001", "n2/00000002",
        "n2/00000003", "n3/00000001", "n4/00000001", "n4/00000002", "bare"};
    ASSERT_EQ(next.requests.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(nonceAndNc(i), want[i]) << "request " << i;
    }
}

TEST(DigestTransport, ReadsA401WholeButHandsBackNoMoreThanAsked) {
    ScriptedTransport next;
    next.answers = {challenge401(kChallenge), answer(200, "200 OK", {}, std::string(100, 'x')),
                    answer(200, "200 OK", {}, std::string(100, 'y'))};
    DigestTransport layer("user", "pw", url("h", "/"), next);
    auto got = layer.roundTrip(get("h", "/"), 10);
    ASSERT_TRUE(got.ok());
    ASSERT_EQ(next.limits.size(), 2u);
    EXPECT_GE(next.limits[0], std::size_t{1} << 20);  // the 401 page is drained
    EXPECT_EQ(next.limits[1], 10u);

    // An answer read with the larger limit is cut back to the caller's.
    auto hop = layer.roundTrip(get("h", "/next"), 10);
    ASSERT_TRUE(hop.ok());
    EXPECT_EQ(hop.value().body, std::string(10, 'y'));
    EXPECT_TRUE(hop.value().bodyTruncated);
}

TEST(DigestTransport, CredentialsWithAnyCharactersKeepTheFieldIntact) {
    const std::string user = "a\"b\\c\r\nX-Evil: 1\t\xC3\xA9\xE2\x80\xA8\x7F\xFF";
    const std::string password = "p\"\\\r\n\xF0\x9F\x94\x94";
    ScriptedTransport next;
    next.answers = {challenge401(kChallenge), ok()};
    DigestTransport layer(user, password, url("h", "/"), next);
    ASSERT_TRUE(layer.roundTrip(get("h", "/"), 2048).ok());
    const auto auth = authorization(next.requests.at(1));
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->find_first_of(std::string("\r\n\0", 3)), std::string::npos) << *auth;
    EXPECT_EQ(auth->rfind("Digest username=" + kolvo::quoted(user) + ", realm=\"horn\", ", 0), 0u)
        << *auth;
    EXPECT_EQ(auth->find("X-Evil: 1\t"), std::string::npos);
}

TEST(SecureRandom, CnoncesAreSixteenHexDigitsAndFresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string c = newCnonce();
        EXPECT_TRUE(std::regex_match(c, std::regex("[0-9a-f]{16}"))) << c;
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace kolvo

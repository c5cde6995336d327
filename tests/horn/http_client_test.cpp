#include "horn/http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/fake_transport.hpp"

namespace kolvo {
namespace {

using test::fakeAnswer;
using test::fakeRedirect;
using test::FakeTransport;

std::optional<std::string> field(const HttpRequest& request, const std::string& name) {
    std::optional<std::string> found;
    for (const auto& [fieldName, value] : request.headers) {
        if (fieldName == name) {
            EXPECT_FALSE(found) << name << " set twice";
            found = value;
        }
    }
    return found;
}

HttpRequest request(const std::string& url) {
    Result<HttpRequest, UrlFault> built = newRequest(url);
    EXPECT_TRUE(built) << built.error().text;
    return built ? built.value() : HttpRequest{};
}

TEST(HttpClientTest, AnswerWithoutRedirectIsFinal) {
    FakeTransport transport;
    transport.answers.push_back(fakeAnswer(200, "200 OK"));
    HttpClient client(transport);

    const HttpRequest req = request("http://horn.local:8080/api/horn?state=on");
    const ClientOutcome outcome = client.perform(req);

    ASSERT_TRUE(outcome.response);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.response->statusText, "200 OK");
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].url.toString(), "http://horn.local:8080/api/horn?state=on");
    EXPECT_TRUE(transport.requests[0].headers.empty());
    EXPECT_EQ(transport.limits, std::vector<std::size_t>{2048});
}

TEST(HttpClientTest, RedirectKindsThatAreFollowedWithAGet) {
    struct Case {
        int status;
        bool followed;
    } cases[] = {
        {301, true},  {302, true},  {303, true},  {307, true},  {308, true},  {300, false},
        {304, false}, {305, false}, {306, false}, {200, false}, {401, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        FakeTransport transport;
        transport.answers.push_back(fakeRedirect(c.status, "/next"));
        transport.answers.push_back(fakeAnswer(200, "200 OK"));
        HttpClient client(transport);

        const ClientOutcome outcome = client.perform(request("http://h/start"));

        EXPECT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.response);
        if (!c.followed) {
            EXPECT_EQ(transport.requests.size(), 1u);
            EXPECT_EQ(outcome.response->statusCode, c.status);
            continue;
        }
        ASSERT_EQ(transport.requests.size(), 2u);
        EXPECT_EQ(transport.requests[1].url.toString(), "http://h/next");
        EXPECT_EQ(outcome.response->statusCode, 200);
    }
}

TEST(HttpClientTest, RedirectWithoutLocationIsFinal) {
    for (const std::vector<HeaderField>& headers :
         {std::vector<HeaderField>{}, std::vector<HeaderField>{{"Location", ""}}}) {
        FakeTransport transport;
        transport.answers.push_back(fakeAnswer(302, "302 Found", headers));
        HttpClient client(transport);

        const ClientOutcome outcome = client.perform(request("http://h/"));

        EXPECT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusText, "302 Found");
        EXPECT_EQ(transport.requests.size(), 1u);
    }
}

TEST(HttpClientTest, RelativeLocationResolvedAgainstTheRequestUrl) {
    FakeTransport transport;
    transport.answers.push_back(fakeAnswer(301, "301 Moved", {{"location", "../d%20e?y=1#part"}}));
    transport.answers.push_back(fakeRedirect(302, "//other.local:81/f"));
    transport.answers.push_back(fakeAnswer(200, "200 OK"));
    HttpClient client(transport);

    client.perform(request("http://h:8080/a/b/c?x"));

    ASSERT_EQ(transport.requests.size(), 3u);
    EXPECT_EQ(transport.requests[1].url.host, "h:8080");
    EXPECT_EQ(transport.requests[1].url.requestTarget(), "/a/d%20e?y=1");
    EXPECT_EQ(transport.requests[2].url.toString(), "http://other.local:81/f");
}

TEST(HttpClientTest, TenRequestsAtMostThenTheLastAnswerWithTheError) {
    FakeTransport transport;
    transport.otherwise = [&transport](const HttpRequest&) -> Exchanged {
        return fakeRedirect(302, "/hop" + std::to_string(transport.requests.size()));
    };
    HttpClient client(transport);

    const ClientOutcome outcome = client.perform(request("http://h/"));

    EXPECT_EQ(transport.requests.size(), 10u);
    EXPECT_EQ(transport.requests.back().url.requestTarget(), "/hop9");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, R"(Get "/hop10": stopped after 10 redirects)");
    EXPECT_EQ(outcome.error->kind, FailureKind::kTooManyRedirects);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 302);
    EXPECT_EQ(outcome.response->header("Location"), "/hop10");
    EXPECT_EQ(transport.limits, std::vector<std::size_t>(10, 2048));
}

TEST(HttpClientTest, NineRedirectsStillReachTheAnswer) {
    FakeTransport transport;
    for (int i = 1; i <= 9; ++i)
        transport.answers.push_back(fakeRedirect(307, "/r" + std::to_string(i)));
    transport.answers.push_back(fakeAnswer(200, "200 OK"));
    HttpClient client(transport);

    const ClientOutcome outcome = client.perform(request("http://h/"));

    EXPECT_EQ(transport.requests.size(), 10u);
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode, 200);
}

TEST(HttpClientTest, RedirectLimitNeverShowsAPasswordOfTheLocation) {
    FakeTransport transport;
    transport.otherwise = [](const HttpRequest&) -> Exchanged {
        return fakeRedirect(302, "http://admin:s3cret@h/loop");
    };
    HttpClient client(transport);

    const ClientOutcome outcome = client.perform(request("http://h/"));

    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, R"(Get "http://admin:***@h/loop": stopped after 10 redirects)");
}

TEST(HttpClientTest, RefererNamesThePreviousUrlOrOnlyItsOriginToAnotherOrigin) {
    struct Case {
        const char* from;
        const char* location;
        const char* referer;  // nullptr: none
    } cases[] = {
        {"http://h/a?q=1", "/b", "http://h/a?q=1"},
        {"http://user:pw@h/a#frag", "http://h/b", "http://h/a"},
        {"http://h:80/a?q=1", "http://H/b", "http://h:80/a?q=1"},
        // Another host, port or scheme: the path and query stay behind.
        {"http://h/a?key=s3cret", "https://other/b", "http://h/"},
        {"https://h/a?key=s3cret", "https://other/b", "https://h/"},
        {"http://user:pw@h:8080/a?key=s3cret#f", "http://h:8081/b", "http://h:8080/"},
        {"http://[::1]:8080/a?key=s3cret", "http://127.0.0.1:8080/b", "http://[::1]:8080/"},
        {"http://h/a?key=s3cret", "https://h/b", "http://h/"},
        {"https://h/a", "http://h/b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        FakeTransport transport;
        transport.answers.push_back(fakeRedirect(302, c.location));
        transport.answers.push_back(fakeAnswer(200, "200 OK"));
        HttpClient client(transport);

        client.perform(request(c.from));

        ASSERT_EQ(transport.requests.size(), 2u);
        EXPECT_FALSE(field(transport.requests[0], "Referer"));
        const std::optional<std::string> referer = field(transport.requests[1], "Referer");
        if (c.referer == nullptr) {
            EXPECT_FALSE(referer) << *referer;
        } else {
            EXPECT_EQ(referer.value_or("(none)"), c.referer);
        }
    }
}

TEST(HttpClientTest, EachHopNamesTheOneBeforeIt) {
    FakeTransport transport;
    transport.answers.push_back(fakeRedirect(302, "/two"));
    transport.answers.push_back(fakeRedirect(302, "/three"));
    transport.answers.push_back(fakeAnswer(200, "200 OK"));
    HttpClient client(transport);

    HttpRequest req = request("http://h/one");
    req.setHeader("Referer", "http://caller/");
    client.perform(req);

    ASSERT_EQ(transport.requests.size(), 3u);
    EXPECT_EQ(field(transport.requests[1], "Referer"), "http://h/one");
    EXPECT_EQ(field(transport.requests[2], "Referer"), "http://h/two");
}

TEST(HttpClientTest, TransportFailureNamesTheUrlWithoutItsPassword) {
    FakeTransport transport;
    transport.answers.push_back(RequestFailure{"connection refused", FailureKind::kRefused});
    HttpClient client(transport);

    const ClientOutcome outcome = client.perform(request("http://admin:s3cret@h:81/p?q"));

    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, R"(Get "http://admin:***@h:81/p?q": connection refused)");
    // The kind travels with it unchanged.
    EXPECT_EQ(outcome.error->kind, FailureKind::kRefused);
}

TEST(HttpClientTest, FailureTextShowsNoPasswordAndNoControlCharacter) {
    FakeTransport transport;
    transport.answers.push_back(
        RequestFailure{"Unsupported proxy syntax in 'http://puser:pp ass@127.0.0.1:99999'"});
    transport.answers.push_back(RequestFailure{"digest: expected '=', got \x1b"});
    HttpClient client(transport);

    const ClientOutcome proxy = client.perform(request("http://h/p"));
    const ClientOutcome device = client.perform(request("http://h/p"));
    const ClientOutcome opaque = client.perform(request("http:admin:s3cret@h/p"));

    ASSERT_TRUE(proxy.error && device.error && opaque.error);
    EXPECT_EQ(
        proxy.error->text,
        R"(Get "http://h/p": Unsupported proxy syntax in 'http://puser:***@127.0.0.1:99999')");
    EXPECT_EQ(device.error->text, R"(Get "http://h/p": digest: expected '=', got \x1b)");
    EXPECT_EQ(opaque.error->text, R"(Get "http:admin:***@h/p": no host in request URL)");
    EXPECT_EQ(transport.requests.size(), 2u);
}

TEST(HttpClientTest, FailureOnAHopNamesTheHop) {
    FakeTransport transport;
    transport.answers.push_back(fakeRedirect(302, "http://other.local/x"));
    transport.answers.push_back(RequestFailure{"connection reset"});
    HttpClient client(transport);

    const ClientOutcome outcome = client.perform(request("http://h/"));

    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, R"(Get "http://other.local/x": connection reset)");
}

TEST(HttpClientTest, UnsupportedSchemeOrNoHostSendsNothing) {
    struct Case {
        const char* url;
        const char* error;
    } cases[] = {
        {"", R"(Get "": unsupported protocol scheme "")"},
        {"ftp://h/file", R"(Get "ftp://h/file": unsupported protocol scheme "ftp")"},
        {"localhost:8080/horn",
         R"(Get "localhost:8080/horn": unsupported protocol scheme "localhost")"},
        {"http:///path", R"(Get "http:///path": no host in request URL)"},
    };
    for (const Case& c : cases) {
        FakeTransport transport;
        HttpClient client(transport);

        const ClientOutcome outcome = client.perform(request(c.url));

        EXPECT_TRUE(transport.requests.empty()) << c.url;
        EXPECT_FALSE(outcome.response) << c.url;
        ASSERT_TRUE(outcome.error) << c.url;
        EXPECT_EQ(outcome.error->text, c.error);
    }
}

TEST(HttpClientTest, RedirectToAnotherSchemeIsRefused) {
    FakeTransport transport;
    transport.answers.push_back(fakeRedirect(301, "ftp://h/file"));
    HttpClient client(transport);

    const ClientOutcome outcome = client.perform(request("http://h/"));

    EXPECT_EQ(transport.requests.size(), 1u);
    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, R"(Get "ftp://h/file": unsupported protocol scheme "ftp")");
}

TEST(HttpClientTest, LocationThatDoesNotParseFailsTheRequest) {
    FakeTransport transport;
    transport.answers.push_back(fakeRedirect(302, "http://admin:s3cret@h:x/"));
    HttpClient client(transport);

    const ClientOutcome outcome = client.perform(request("http://h/start"));

    EXPECT_EQ(transport.requests.size(), 1u);
    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text,
              R"(Get "http://h/start": failed to parse Location header "http://admin:***@h:x/": )"
              R"(parse "http://admin:***@h:x/": invalid port ":x" after host)");
}

TEST(HttpClientTest, OneDeadlineBoundsTheWholeChain) {
    // Every exchange is quick enough on its own; together they are not.
    FakeTransport transport;
    int hop = 0;
    transport.otherwise = [&hop](const HttpRequest&) -> Exchanged {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return fakeRedirect(302, "/hop" + std::to_string(++hop));
    };
    HttpClient client(transport, std::chrono::milliseconds(350));
    const ClientOutcome outcome = client.perform(request("http://horn.local/start"));

    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    const std::string lastUrl = "http://horn.local/hop" + std::to_string(hop);
    EXPECT_EQ(outcome.error->text,
              "Get \"" + lastUrl + "\": the horn gave no final answer within 350 ms");
    EXPECT_EQ(outcome.error->kind, FailureKind::kDeadline);
    ASSERT_GE(transport.requests.size(), 3u);
    EXPECT_LT(transport.requests.size(), 10u);
    // Every exchange was given the same deadline to keep within.
    for (const HttpRequest& sent : transport.requests) {
        ASSERT_TRUE(sent.deadline);
        EXPECT_EQ(sent.deadline->at, transport.requests[0].deadline->at);
        EXPECT_EQ(sent.deadline->limit, std::chrono::milliseconds(350));
    }
}

TEST(HttpClientTest, TheDeadlineIsAMinuteUnlessGivenOtherwise) {
    FakeTransport transport;
    transport.answers.push_back(fakeAnswer(200, "200 OK"));
    HttpClient client(transport);
    const auto before = std::chrono::steady_clock::now();
    client.perform(request("http://horn.local/"));
    ASSERT_EQ(transport.requests.size(), 1u);
    ASSERT_TRUE(transport.requests[0].deadline);
    EXPECT_EQ(transport.requests[0].deadline->limit, std::chrono::seconds(60));
    EXPECT_GE(transport.requests[0].deadline->at, before + std::chrono::seconds(60));
}

TEST(NewRequestTest, BuildsOrRefuses) {
    Result<HttpRequest, UrlFault> req = newRequest("http://h:/x");
    ASSERT_TRUE(req);
    EXPECT_EQ(req.value().url.host, "h");
    EXPECT_TRUE(req.value().headers.empty());

    req = newRequest("192.168.1.10:80/horn");
    ASSERT_FALSE(req);
    EXPECT_EQ(req.error().text,
              R"(parse "192.168.1.10:80/horn": first path segment in URL cannot contain colon)");
}

TEST(HttpMessageTest, FieldNamesMatchInAnyLetterCase) {
    HttpRequest req;
    req.setHeader("Authorization", "one");
    req.setHeader("X-Other", "x");
    req.setHeader("authorization", "two");
    ASSERT_EQ(req.headers.size(), 2u);
    int authorizations = 0;
    for (const auto& [name, value] : req.headers) {
        if (name == "authorization") {
            ++authorizations;
            EXPECT_EQ(value, "two");
        }
        EXPECT_NE(name, "Authorization");
    }
    EXPECT_EQ(authorizations, 1);

    HttpResponse resp;
    resp.headers = {{"WWW-Authenticate", "Basic"}, {"Other", "o"}, {"www-authenticate", "Digest"}};
    EXPECT_EQ(resp.headerValues("Www-Authenticate"), (std::vector<std::string>{"Basic", "Digest"}));
    EXPECT_EQ(resp.header("WWW-AUTHENTICATE"), "Basic");
    EXPECT_EQ(resp.header("Missing"), "");
    EXPECT_TRUE(resp.headerValues("Missing").empty());
}

}  // namespace
}  // namespace kolvo

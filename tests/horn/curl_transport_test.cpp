/*
 * Runs a CurlTransport against scripted servers on the loopback interface and checks both ends of
 * the exchange. A test queues replies, sends requests with roundTrip, then looks at the result or
 * failure kind and at what the server counted: requests, connections and closes. Those counts show
 * what the result alone cannot, such as a reused connection or a request that was not repeated.
 * The later tests call warm first, wait until the server has seen the connection, and only then
 * let roundTrip claim it.
 */
#include "horn/curl_transport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.hpp"

namespace kolvo {
namespace {

using std::chrono::milliseconds;
using test::httpAnswer;
using test::LoopbackServer;
using test::Reply;
using ::testing::HasSubstr;

// 1,048,576 bytes, more than any body sent here, so the caller's limit plays no part unless a test
// passes a smaller one.
constexpr std::size_t kBig = 1 << 20;

// The host carries its port, if any, as "name:port". The path is given decoded and the query as it
// is to be sent; the other parts of the URL keep their defaults.
Url urlOf(std::string scheme, std::string host, std::string path, std::string query = {}) {
    Url url;
    url.scheme = std::move(scheme);
    url.host = std::move(host);
    url.path = std::move(path);
    url.rawQuery = std::move(query);
    return url;
}

// A plain request without extra fields or a deadline of its own. warm and roundTrip are often
// given two separate results of this function, which match because their contents are equal.
HttpRequest get(const LoopbackServer& server, std::string path = "/", std::string query = {}) {
    HttpRequest request;
    request.url = urlOf("http", server.hostPort(), std::move(path), std::move(query));
    return request;
}

// A transport of its own for each test: no proxy, short limits.
TransportLimits quickLimits() {
    // Only the limits of the four phases are shortened; the idle time and the body size keep their
    // defaults, and tests about those set them on top. With one second for the head, a silent
    // server costs a test about a second.
    TransportLimits limits;
    limits.connect = milliseconds(5000);
    limits.tlsHandshake = milliseconds(1000);
    limits.answerHead = milliseconds(1000);
    limits.answerBody = milliseconds(1000);
    return limits;
}

// The environment is passed in empty, so no proxy is configured. Returning the temporary builds
// the transport directly in the caller's variable, without a copy or move.
CurlTransport directTransport() {
    return CurlTransport(TransportEnvironment{}, quickLimits());
}

// The whole request head, byte for byte. Own fields belong between User-Agent and Accept-Encoding,
// and the text passed for them must end each field with its own CR LF.
std::string expectedHead(const LoopbackServer& server, const std::string& target,
                         const std::string& ownFields = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: " + server.hostPort() +
           "\r\nUser-Agent: Kolvo/1.2\r\n" + ownFields + "Accept-Encoding: gzip\r\n\r\n";
}

// The server keeps the raw request text, so a changed order, an added field or a different escape
// shows up as a mismatch.
TEST(CurlTransport, SendsExactlyTheRequestLineAndFieldsInOrder) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();

    // The decoded path; the request target carries its escapes.
    HttpRequest plain = get(server, "/horn/a b", "x=1&y=%2F");
    // The blank in the path becomes %20, while the query, already escaped, goes out unchanged: %2F
    // is not escaped a second time.
    ASSERT_TRUE(transport.roundTrip(plain, kBig).ok());

    // An empty path must still give the request target "/".
    HttpRequest authorized = get(server, "");
    // Given with Referer first, but expected on the wire with Authorization first: the order is
    // the transport's, not the caller's.
    authorized.headers = {{"Referer", "http://example.test/prev"},
                          {"Authorization", "Digest username=\"u\", response=\"abc\""}};
    ASSERT_TRUE(transport.roundTrip(authorized, kBig).ok());

    auto requests = server.requests();
    // Stops the test before the list is indexed below.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], expectedHead(server, "/horn/a%20b?x=1&y=%2F"));
    EXPECT_EQ(requests[1], expectedHead(server, "/",
                                        "Authorization: Digest username=\"u\", response=\"abc\"\r\n"
                                        "Referer: http://example.test/prev\r\n"));
}

TEST(CurlTransport, HostFieldHasNoPortWhenTheUrlGivesNone) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK"))});
    // A proxy environment is the only way to reach a port-less URL here; the
    // proxy sees the request in absolute form with the Host field as written.
    TransportEnvironment env;
    env.httpProxy = server.url("");
    CurlTransport transport(env, quickLimits());
    HttpRequest request;
    // The name does not have to resolve on this machine, as the transport connects to the proxy
    // and passes the name on.
    request.url = urlOf("http", "horn.example.test", "/sound", "now");
    // A fragment is for the client alone; the expected request below has no trace of it.
    request.url.fragment = "never-sent";
    auto result = transport.roundTrip(request, kBig);
    ASSERT_TRUE(result.ok()) << result.error().text;
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0],
              "GET http://horn.example.test/sound?now HTTP/1.1\r\nHost: horn.example.test\r\n"
              "User-Agent: Kolvo/1.2\r\nAccept-Encoding: gzip\r\n\r\n");
}

// Blanks between the version and the code are dropped, but those after the code are kept, double
// and trailing ones included. A status line without a reason gives the bare code.
TEST(CurlTransport, StatusTextIsTheStatusLineAfterTheVersion) {
    struct Case {
        std::string statusLine;
        int code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK", 200, "200 OK"},
        {"HTTP/1.1 200", 200, "200"},
        {"HTTP/1.1 401 Unauthorized", 401, "401 Unauthorized"},
        {"HTTP/1.1 200 Horn  Sounded, thanks! ", 200, "200 Horn  Sounded, thanks! "},
        {"HTTP/1.1   204   No Content", 204, "204   No Content"},
        {"HTTP/1.0 500 Kaputt", 500, "500 Kaputt"},
        {"HTTP/1.1 299 Whatever", 299, "299 Whatever"},
    };
    // Starts without replies; the loop adds one just before the request that takes it, so replies
    // and cases cannot get out of step.
    LoopbackServer server;
    CurlTransport transport = directTransport();
    for (const auto& c : cases) {
        // Said, so that the next request does not race the close.
        server.push(Reply::sendAndClose(httpAnswer(c.statusLine, {{"Connection", "close"}})));
        auto result = transport.roundTrip(get(server), kBig);
        ASSERT_TRUE(result.ok()) << c.statusLine << ": " << result.error().text;
        EXPECT_EQ(result.value().statusCode, c.code) << c.statusLine;
        EXPECT_EQ(result.value().statusText, c.text) << c.statusLine;
    }
}

// Both heads arrive in one piece, so the transport has to go on reading after the 100 and report
// the 201 with its own field.
TEST(CurlTransport, InterimAnswerIsPassedOver) {
    LoopbackServer server({Reply::send("HTTP/1.1 100 Continue\r\n\r\n" +
                                       httpAnswer("HTTP/1.1 201 Made", {{"X-Final", "yes"}}))});
    CurlTransport transport = directTransport();
    auto result = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result.value().statusText, "201 Made");
    EXPECT_EQ(result.value().header("X-Final"), "yes");
}

// Two fields whose names differ only in case stay two entries with their spelling kept, because a
// caller may have to choose between the Basic and the Digest challenge.
TEST(CurlTransport, KeepsAnswerFieldsInOrderAsReceived) {
    LoopbackServer server(
        {Reply::send(httpAnswer("HTTP/1.1 401 Unauthorized",
                                {{"WWW-Authenticate", "Basic realm=\"x\""},
                                 {"Location", "/elsewhere"},
                                 {"www-authenticate", "Digest realm=\"r\", nonce=\"n\""},
                                 {"X-Blank", ""}},
                                "denied"))});
    CurlTransport transport = directTransport();
    auto result = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(result.ok()) << result.error().text;
    const HttpResponse& r = result.value();
    // The last entry was not in the test's list: the server helper adds it for the 6 bytes of
    // "denied".
    std::vector<HeaderField> expected = {{"WWW-Authenticate", "Basic realm=\"x\""},
                                         {"Location", "/elsewhere"},
                                         {"www-authenticate", "Digest realm=\"r\", nonce=\"n\""},
                                         {"X-Blank", ""},
                                         {"Content-Length", "6"}};
    EXPECT_EQ(r.headers, expected);
    EXPECT_EQ(r.body, "denied");
    EXPECT_FALSE(r.bodyTruncated);
}

TEST(CurlTransport, DecodesAGzipBody) {
    // The length is given because the data holds zero bytes; without it the string would end at
    // the first one, after 3 bytes.
    const std::string gzipped(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\xd7\x51\x48\xaf\xca\x2c\x50"
        "\x28\xcf\x2f\xca\x49\xe1\x02\x00\xe0\x7b\x8d\x05\x12\x00\x00\x00",
        38);
    LoopbackServer server(
        {Reply::send(httpAnswer("HTTP/1.1 200 OK", {{"Content-Encoding", "gzip"}}, gzipped))});
    CurlTransport transport = directTransport();
    auto result = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(result.ok()) << result.error().text;
    // The caller gets the decoded text; the compressed bytes do not show through.
    EXPECT_EQ(result.value().body, "hello, gzip world\n");
}

// The first answer is a 401 with a body. That body has to be read to its end before the connection
// can carry the next request, as happens in a Digest login.
TEST(CurlTransport, ReusesTheConnectionAcrossRequests) {
    LoopbackServer server({Reply::send(httpAnswer("HTTP/1.1 401 Unauthorized", {}, "no")),
                           Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.connectionCount(), 1u);
}

// One transport serves two threads here. The exchange with the silent server is ended by
// destroying that server, not by a time limit.
TEST(CurlTransport, AnExchangeWaitingOnASilentHornHoldsUpNoOther) {
    TransportLimits limits = quickLimits();
    // Long enough that the head limit cannot end the waiting exchange while the others run.
    limits.answerHead = milliseconds(60'000);
    CurlTransport transport(TransportEnvironment{}, limits);
    LoopbackServer answering({Reply::send(httpAnswer(200, "OK")),
                              Reply::send(httpAnswer(200, "OK")),
                              Reply::send(httpAnswer(200, "OK"))});
    // Written by the waiting thread and read by the test's thread, hence atomic.
    std::atomic<bool> silentDone{false};
    // Declared outside the block so that it can be joined after the silent server is gone. A join
    // inside would wait out the 60 s limit.
    std::thread waiting;
    {
        LoopbackServer silent({Reply::silence()});
        // The thread uses the server by reference. The loop below waits for its request to arrive,
        // so that use is over before the block ends.
        waiting = std::thread([&] {
            EXPECT_FALSE(transport.roundTrip(get(silent), kBig).ok());
            silentDone = true;
        });
        // Up to 500 waits of 10 ms, 5 s in all, for the request to reach the silent server.
        for (int i = 0; i < 500 && silent.requestCount() == 0; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        // EXPECT, not ASSERT, in this block: leaving the function with the thread still joinable
        // would end the whole program through std::terminate.
        EXPECT_EQ(silent.requestCount(), 1u);
        // While the silent horn's exchange waits, the other's go through one
        // after another on one connection.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(transport.roundTrip(get(answering), kBig).ok());
        // Still waiting after three finished exchanges, so they did not queue up behind it.
        EXPECT_FALSE(silentDone);
        EXPECT_EQ(answering.connectionCount(), 1u);
    }  // the silent horn goes away: its exchange ends
    waiting.join();
    EXPECT_TRUE(silentDone);
}

// The port comes from a server that has already ended, so it is a real port on which nothing
// listens any more.
TEST(CurlTransport, ReportsARefusedConnection) {
    int port = 0;
    {
        LoopbackServer closed;
        port = closed.port();
    }
    CurlTransport transport = directTransport();
    HttpRequest request;
    request.url = urlOf("http", "127.0.0.1:" + std::to_string(port), "/");
    auto result = transport.roundTrip(request, kBig);
    ASSERT_FALSE(result.ok());
    // The text has to name the cause and the port tried; its full wording is left open.
    EXPECT_THAT(result.error().text, HasSubstr("connection refused"));
    EXPECT_THAT(result.error().text, HasSubstr(std::to_string(port)));
    EXPECT_EQ(result.error().kind, FailureKind::kRefused);
}

TEST(CurlTransport, BoundsTheWaitForAnAnswer) {
    LoopbackServer server({Reply::silence()});
    CurlTransport transport = directTransport();
    auto before = std::chrono::steady_clock::now();
    auto result = transport.roundTrip(get(server), kBig);
    auto took = std::chrono::steady_clock::now() - before;
    ASSERT_FALSE(result.ok());
    // The limit from quickLimits, 1000 ms, appears in the text as "1 s".
    EXPECT_THAT(result.error().text, HasSubstr("timeout awaiting the answer's head (1 s)"));
    EXPECT_EQ(result.error().kind, FailureKind::kAnswerHeadTimeout);
    // The request did arrive, once: running out of time does not lead to another try.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_LT(took, std::chrono::seconds(20));  // bounded at all, not a speed goal
}

// A horn that answers 200 has taken the request, so trouble in the body must not turn the exchange
// into a failure. It only sets bodyTruncated, whether the body is short, undecodable or badly
// chunked.
TEST(CurlTransport, OnceTheHeadIsInItsStatusDecidesWhateverBecomesOfTheBody) {
    struct Case {
        std::string name;
        Reply reply;
    };
    // Ends without the blank line that closes a head; the rows using it add that line themselves.
    // It promises 100 bytes, of which "only some" supplies 9.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n";
    const std::vector<Case> cases = {
        {"short body, then closed", Reply::sendAndClose(head + "\r\nonly some")},
        {"short body, held open", Reply{head + "\r\nonly some", Reply::After::kHold}},
        {"no body, held open", Reply{head + "\r\n", Reply::After::kHold}},
        {"short body, reset", Reply{head + "\r\nonly some", Reply::After::kReset}},
        {"unknown coding",
         Reply::send(httpAnswer("HTTP/1.1 200 OK", {{"Content-Encoding", "foo"}}, "plain text"))},
        {"deflate that is not",
         Reply::send(httpAnswer("HTTP/1.1 200 OK", {{"Content-Encoding", "deflate"}}, "plain"))},
        {"gzip that is not",
         Reply::send(httpAnswer("HTTP/1.1 200 OK", {{"Content-Encoding", "gzip"}}, "plain"))},
        {"broken chunks",
         Reply::sendAndClose("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")},
    };
    for (const auto& c : cases) {
        // The second reply is for the follow-up request, and its different status shows that
        // nothing left over from the first answer is taken for it.
        LoopbackServer server({c.reply, Reply::send(httpAnswer(204, "Next"))});
        CurlTransport transport = directTransport();
        auto before = std::chrono::steady_clock::now();
        auto result = transport.roundTrip(get(server), kBig);
        auto took = std::chrono::steady_clock::now() - before;
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().text;
        EXPECT_EQ(result.value().statusText, "200 OK") << c.name;
        EXPECT_TRUE(result.value().bodyTruncated) << c.name;
        EXPECT_LT(took, std::chrono::seconds(20)) << c.name;  // bounded at all, not a speed goal

        // The connection of an answer not read cleanly is not used again.
        auto next = transport.roundTrip(get(server), kBig);
        ASSERT_TRUE(next.ok()) << c.name << ": " << next.error().text;
        EXPECT_EQ(next.value().statusText, "204 Next") << c.name;
        // One connection for the spoilt answer and one for the follow-up.
        EXPECT_EQ(server.connectionCount(), 2u) << c.name;
    }
}

// The smaller of the two limits wins: the caller allows 1,048,576 bytes, the transport 2048, so
// 2048 of the 5000 are kept.
TEST(CurlTransport, ReadsAtMostTheTransportsBodyBoundWhateverTheCallerAsks) {
    const std::string page(5000, 'p');
    LoopbackServer server({Reply::send(httpAnswer("HTTP/1.1 401 Unauthorized", {}, page))});
    TransportLimits limits = quickLimits();
    limits.answerBodyBytes = 2048;
    CurlTransport transport(TransportEnvironment{}, limits);
    auto result = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result.value().statusCode, 401);
    EXPECT_EQ(result.value().body.size(), 2048u);
    EXPECT_TRUE(result.value().bodyTruncated);
    // With 2952 bytes of the page left out, the connection is closed and not kept for another
    // request.
    EXPECT_TRUE(server.waitForClosedByClient(1, milliseconds(5000)));
}

TEST(CurlTransport, ClosesAConnectionIdleForTheLimitWithoutAnyFurtherRequest) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK"))});
    TransportLimits limits = quickLimits();
    // Short enough to watch the connection expire within the test.
    limits.idleConnection = milliseconds(300);
    CurlTransport transport(TransportEnvironment{}, limits);
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    // Checked right after the answer: the connection is kept at first, so the close seen next
    // comes from the idle limit.
    EXPECT_EQ(server.closedByClientCount(), 0u);
    // Nothing else happens: the transport closes the idle connection itself.
    EXPECT_TRUE(server.waitForClosedByClient(1, milliseconds(10'000)));

    // The next request connects afresh.
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    EXPECT_EQ(server.connectionCount(), 2u);
}

TEST(CurlTransport, KeepsAConnectionUsedWithinTheIdleLimit) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK"))});
    TransportLimits limits = quickLimits();
    // Far beyond the length of the test, so the idle limit cannot close the connection between the
    // two requests.
    limits.idleConnection = milliseconds(60'000);
    CurlTransport transport(TransportEnvironment{}, limits);
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_EQ(server.closedByClientCount(), 0u);
}

// Two ways to exceed the limit: one field of over 150 KiB, and many fields of about 2 KB which are
// too much only when added up.
TEST(CurlTransport, SaysWhenTheAnswerHeaderIsTooLarge) {
    for (const std::string& fields : {"X-Long: " + std::string(150 * 1024, 'a') + "\r\n",
                                      std::string(2000, 'x').insert(0, "X-Many: ") + "\r\n"}) {
        std::string head = "HTTP/1.1 200 OK\r\n";
        // Passes 120 KiB, above the limit of 100 KiB. The long field is added once; the short one,
        // 2010 bytes with its line end, 62 times.
        while (head.size() < 120 * 1024)
            head += fields;
        LoopbackServer server({Reply::send(head + "Content-Length: 0\r\n\r\n")});
        CurlTransport transport = directTransport();
        auto result = transport.roundTrip(get(server), kBig);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text, "the horn's answer header is too large (over 100 KiB)");
    }
}

TEST(CurlTransport, StopsAtTheRequestsDeadlineWhicheverPhaseItIsIn) {
    LoopbackServer server({Reply::silence()});
    CurlTransport transport = directTransport();  // 1 s for the head
    HttpRequest request = get(server);
    // The first value is the moment to stop, 200 ms from now and well before the 1 s head limit.
    // The second is the span named in the message, and it differs here so that the text shows
    // which one is used.
    request.deadline =
        RequestDeadline{std::chrono::steady_clock::now() + milliseconds(200), milliseconds(250)};
    auto result = transport.roundTrip(request, kBig);
    ASSERT_FALSE(result.ok());
    // The request had gone out, so the text warns that the horn may have sounded. The late try
    // below sends nothing, and its text has no such warning.
    EXPECT_EQ(result.error().text,
              "the horn gave no final answer within 250 ms; the horn may have sounded");
    EXPECT_EQ(result.error().kind, FailureKind::kDeadline);

    // Past already: nothing is sent.
    auto late = transport.roundTrip(request, kBig);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().text, "the horn gave no final answer within 250 ms");
    EXPECT_EQ(late.error().kind, FailureKind::kDeadline);
    EXPECT_EQ(server.requestCount(), 1u);
}

// Three replies of 16, 10 and 3 bytes against limits of 10, 10 and 0 show what counts as cut.
TEST(CurlTransport, ReadsTheBodyUpToTheLimitAndDropsTheConnection) {
    LoopbackServer server({Reply::send(httpAnswer("HTTP/1.1 200 OK", {}, "0123456789abcdef")),
                           Reply::send(httpAnswer("HTTP/1.1 200 OK", {}, "0123456789")),
                           Reply::send(httpAnswer("HTTP/1.1 200 OK", {}, "xyz"))});
    CurlTransport transport = directTransport();

    auto cut = transport.roundTrip(get(server), 10);
    ASSERT_TRUE(cut.ok()) << cut.error().text;
    EXPECT_EQ(cut.value().statusText, "200 OK");
    EXPECT_EQ(cut.value().body, "0123456789");
    EXPECT_TRUE(cut.value().bodyTruncated);

    // A body of exactly the limit is whole: the flag means that something was left out, not that
    // the limit was reached.
    auto exact = transport.roundTrip(get(server), 10);
    ASSERT_TRUE(exact.ok()) << exact.error().text;
    EXPECT_EQ(exact.value().body, "0123456789");
    EXPECT_FALSE(exact.value().bodyTruncated);

    // A limit of zero still carries out the exchange and reports the status; only the body is
    // dropped.
    auto none = transport.roundTrip(get(server), 0);
    ASSERT_TRUE(none.ok()) << none.error().text;
    EXPECT_EQ(none.value().body, "");
    EXPECT_TRUE(none.value().bodyTruncated);

    // The cut answer's connection was closed; the whole one was kept.
    EXPECT_EQ(server.connectionCount(), 2u);
}

TEST(CurlTransport, SendsThroughTheProxyFromTheEnvironment) {
    // The reason text is unusual on purpose, so the status text proves who answered.
    LoopbackServer proxy({Reply::send(httpAnswer(200, "From Proxy"))});
    TransportEnvironment env;
    env.httpProxy = "127.0.0.1:" + std::to_string(proxy.port());  // no scheme: http
    env.httpsProxy = "http://127.0.0.1:1";                        // not for http URLs
    CurlTransport transport(env, quickLimits());
    HttpRequest request;
    request.url = urlOf("http", "horn.example.test:8080", "/a b", "q");
    // The raw path is the escaped form of the path above, and this is the form expected in the
    // request line.
    request.url.rawPath = "/a%20b";
    request.headers = {{"Authorization", "Digest x=1"}};
    auto result = transport.roundTrip(request, kBig);
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result.value().statusText, "200 From Proxy");
    ASSERT_EQ(proxy.requestCount(), 1u);
    // A proxy gets the target in absolute form. Host names the horn with its port, not the proxy.
    EXPECT_EQ(proxy.requests()[0],
              "GET http://horn.example.test:8080/a%20b?q HTTP/1.1\r\n"
              "Host: horn.example.test:8080\r\nUser-Agent: Kolvo/1.2\r\n"
              "Authorization: Digest x=1\r\nAccept-Encoding: gzip\r\n\r\n");
}

// Checks three spellings of a loopback host: the server's own address, the name localhost and a
// shortened number. The proxy would answer 500 "Proxy Used", so a wrong route shows at once.
TEST(CurlTransport, NeverSendsLoopbackRequestsThroughAProxy) {
    LoopbackServer proxy({Reply::send(httpAnswer(500, "Proxy Used"))});
    LoopbackServer device({Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK")),
                           Reply::send(httpAnswer(200, "OK"))});
    TransportEnvironment env;
    env.httpProxy = proxy.url("");
    CurlTransport transport(env, quickLimits());

    auto direct = transport.roundTrip(get(device), kBig);
    ASSERT_TRUE(direct.ok()) << direct.error().text;
    EXPECT_EQ(direct.value().statusText, "200 OK");

    HttpRequest byName;
    byName.url = urlOf("http", "localhost:" + std::to_string(device.port()), "/");
    auto named = transport.roundTrip(byName, kBig);
    ASSERT_TRUE(named.ok()) << named.error().text;
    EXPECT_EQ(named.value().statusText, "200 OK");

    HttpRequest byNumber;
    byNumber.url = urlOf("http", "127.1:" + std::to_string(device.port()), "/");
    auto numbered = transport.roundTrip(byNumber, kBig);
    ASSERT_TRUE(numbered.ok()) << numbered.error().text;
    EXPECT_EQ(numbered.value().statusText, "200 OK");

    EXPECT_EQ(proxy.requestCount(), 0u);
    EXPECT_EQ(device.requestCount(), 3u);
}

// Both requests are turned down before a connection is opened, with an error that names the scheme
// or the field at fault.
TEST(CurlTransport, RefusesWhatCannotGoOnTheWire) {
    CurlTransport transport = directTransport();
    HttpRequest ftp;
    ftp.url = urlOf("ftp", "example.test", "/");
    auto scheme = transport.roundTrip(ftp, kBig);
    ASSERT_FALSE(scheme.ok());
    EXPECT_EQ(scheme.error().text, "unsupported protocol scheme \"ftp\"");

    LoopbackServer server;
    HttpRequest injected = get(server);
    // A line break inside a value would end the field and start a second one on the wire.
    injected.headers = {{"Referer", "http://a/\r\nX-Evil: 1"}};
    auto field = transport.roundTrip(injected, kBig);
    ASSERT_FALSE(field.ok());
    EXPECT_THAT(field.error().text, HasSubstr("Referer"));
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST(CurlTransport, HandshakeTimeLimitAppliesToAServerThatNeverSpeaksTls) {
    LoopbackServer server({Reply::silence()});
    // Keeps the server silent for any further connection as well, once the queued reply is used
    // up.
    server.setDefaultReply(Reply::silence());
    // The connect limit is spent on connecting alone, not on the handshake.
    TransportLimits limits = quickLimits();
    limits.connect = milliseconds(200);
    limits.tlsHandshake = milliseconds(1000);
    CurlTransport transport(TransportEnvironment{}, limits);
    HttpRequest request;
    request.url = urlOf("https", server.hostPort(), "/");
    auto result = transport.roundTrip(request, kBig);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, "TLS handshake timeout");
    EXPECT_EQ(result.error().kind, FailureKind::kTlsHandshakeTimeout);
}

TEST(CurlTransport, NamesTheKindOfAConnectionThatEndsWithoutAnAnswer) {
    LoopbackServer server({Reply::hangUp()});
    CurlTransport transport = directTransport();
    auto result = transport.roundTrip(get(server), kBig);
    ASSERT_FALSE(result.ok());
    // Compares the kind and not the text, because the wording depends on whether the connection
    // was new or reused.
    EXPECT_EQ(result.error().kind, FailureKind::kClosedWithoutAnswer) << result.error().text;
}

// For an https URL the transport first asks the proxy for a tunnel with CONNECT. A refusal there
// is a failure of its own kind, not an answer with status 403, since the horn was never reached.
TEST(CurlTransport, NamesTheKindOfAProxyThatRefusesTheTunnel) {
    LoopbackServer proxy({Reply::sendAndClose(httpAnswer(403, "Forbidden"))});
    TransportEnvironment env;
    env.httpsProxy = proxy.url("");
    CurlTransport transport(env, quickLimits());
    HttpRequest request;
    request.url = urlOf("https", "horn.example.test", "/");
    auto result = transport.roundTrip(request, kBig);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, FailureKind::kProxyTunnelRefused) << result.error().text;
    EXPECT_THAT(result.error().text, HasSubstr("CONNECT tunnel failed, response 403"));
}

TEST(CurlTransport, TellsTheProxyItChoosesForAnAddress) {
    TransportEnvironment env;
    env.httpProxy = "http://user:pw@proxy.example.test:3128";
    const CurlTransport transport(env, quickLimits());
    // The proxy comes back exactly as configured, user and password included, so the result is not
    // fit for display as it is.
    EXPECT_EQ(transport.proxyFor(urlOf("http", "horn.example.test", "/")), env.httpProxy);
    // An empty text means a direct connection: here because the host is loopback, and below
    // because no proxy is set for https.
    EXPECT_EQ(transport.proxyFor(urlOf("http", "127.0.0.1:8080", "/")), "");
    EXPECT_EQ(transport.proxyFor(urlOf("https", "horn.example.test", "/")), "");
}

// Connections opened ahead of their exchange (warm).

constexpr milliseconds kWait{5000};
// Due at once: the connection is opened at once.
constexpr milliseconds kNow{0};

// Polls every 5 ms for up to kWait, for counters without a waiting call of their own. The
// condition is checked at least once, and once more after the last pause before giving up.
template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// warm opens the connection and leaves it waiting; the first roundTrip with an equal request takes
// it over. The one connection counted at the end carried both exchanges.
TEST(CurlTransportWarm, TheExchangeGoesOutOnTheConnectionOpenedBeforeIt) {
    LoopbackServer server(
        {Reply::send(httpAnswer(401, "Unauthorized")), Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();

    transport.warm(get(server), kNow);
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    // Connected, and nothing of the request is sent until it is asked for.
    std::this_thread::sleep_for(milliseconds(200));
    // The 200 ms pause gives a request sent too early the time to show up.
    EXPECT_EQ(server.requestCount(), 0u);

    Exchanged first = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(first.ok()) << first.error().text;
    EXPECT_EQ(first.value().statusCode, 401);
    // The next exchange (the Digest answer) reuses the same connection.
    Exchanged second = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(second.ok()) << second.error().text;
    EXPECT_EQ(second.value().statusCode, 200);
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_EQ(server.requestCount(), 2u);
}

// The connection is due in 300 ms, but no exchange follows. The transport has to drop it by
// itself, without having sent anything.
TEST(CurlTransportWarm, AConnectionNoExchangeClaimsIsClosedUnusedSoonAfterItIsDue) {
    LoopbackServer server;
    CurlTransport transport = directTransport();

    transport.warm(get(server), milliseconds(300));
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    EXPECT_TRUE(server.waitForClosedByClient(1, kWait));
    EXPECT_EQ(server.requestCount(), 0u);
}

// An exchange claims the waiting connection only if both its target and its fields equal those
// given to warm. Otherwise it opens its own, and the waiting one closes once its time has passed.
TEST(CurlTransportWarm, AnExchangeUnlikeTheWarmOneConnectsAfreshAndLeavesItUnused) {
    struct Case {
        const char* what;
        std::string target;
        std::vector<HeaderField> fields;
    };
    const Case cases[] = {
        {"another target", "/other", {}},
        {"other fields", "/", {{"Authorization", "Digest username=\"u\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server({Reply::send(httpAnswer(200, "OK"))});
        CurlTransport transport = directTransport();

        transport.warm(get(server), milliseconds(500));
        ASSERT_TRUE(server.waitForConnections(1, kWait));
        HttpRequest request = get(server, c.target);
        request.headers = c.fields;
        Exchanged answer = transport.roundTrip(request, kBig);
        ASSERT_TRUE(answer.ok()) << answer.error().text;
        // The waiting connection and the one opened for the exchange.
        EXPECT_EQ(server.connectionCount(), 2u);
        EXPECT_TRUE(server.waitForClosedByClient(1, kWait));
        // The only request came over the new connection; the early one closed without carrying
        // any.
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST(CurlTransportWarm, ADeviceThatDropsTheEarlyConnectionIsServedOnANewOne) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK"))});
    // The server drops a connection on which no request arrives for 100 ms.
    server.hangUpIdleAfter(milliseconds(100));
    CurlTransport transport = directTransport();

    transport.warm(get(server), kNow);
    // Waits for the server's close, so that the exchange is sure to meet a connection that is
    // already gone.
    ASSERT_TRUE(eventually([&] { return server.idleHangUpCount() == 1; }));

    Exchanged answer = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(answer.value().statusCode, 200);
    // A second connection is allowed here because nothing had been sent on the first, so the horn
    // cannot sound twice.
    EXPECT_EQ(server.connectionCount(), 2u);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(CurlTransportWarm, ADeviceThatResetsTheConnectionOnTheRequestIsNotAskedAgain) {
    // An empty reply followed by a reset: the request is taken in and never answered. The 200
    // behind it would be delivered only if the request were sent again.
    LoopbackServer server({Reply{{}, Reply::After::kReset}, Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();

    transport.warm(get(server), kNow);
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    Exchanged answer = transport.roundTrip(get(server), kBig);
    // Unlike a connection lost before the request, this one may already have sounded the horn, so
    // the failure goes to the caller.
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, FailureKind::kClosedWithoutAnswer);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(CurlTransportWarm, ADeviceThatRefusesTheEarlyConnectionFailsItsRequestWithoutASecondAttempt) {
    HttpRequest request;
    {
        LoopbackServer gone;
        // Keeps the address after its server has ended, so that the connection is refused.
        request = get(gone);
    }
    CurlTransport transport = directTransport();

    transport.warm(request, kNow);
    // Leaves time for the refusal to arrive before the exchange claims the connection.
    std::this_thread::sleep_for(milliseconds(100));
    Exchanged answer = transport.roundTrip(request, kBig);
    ASSERT_FALSE(answer.ok());
    // The same kind as for a refused connection without warm; the caller need not know that it was
    // tried early.
    EXPECT_EQ(answer.error().kind, FailureKind::kRefused);
}

TEST(CurlTransportWarm, TheClaimingRequestsDeadlineBoundsTheExchange) {
    LoopbackServer server({Reply::silence()});
    CurlTransport transport = directTransport();

    transport.warm(get(server), kNow);
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    HttpRequest request = get(server);
    // Set only on the claiming request, not on the one given to warm. At 300 ms it runs out before
    // the 1 s head limit, which would give another kind.
    request.deadline =
        RequestDeadline{std::chrono::steady_clock::now() + milliseconds(300), milliseconds(300)};
    Exchanged answer = transport.roundTrip(request, kBig);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, FailureKind::kDeadline);
    // Still one connection: a deadline does not count as a difference when the requests are
    // matched.
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST(CurlTransportWarm, EndingTheTransportClosesAWaitingConnectionAtOnceWithNothingSent) {
    // Outlives the transport, so it can see the close that the transport's end brings about.
    LoopbackServer server;
    {
        CurlTransport transport = directTransport();
        transport.warm(get(server), kNow);
        ASSERT_TRUE(server.waitForConnections(1, kWait));
    }
    EXPECT_TRUE(server.waitForClosedByClient(1, kWait));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(CurlTransportWarm, AConnectionDueLaterIsOpenedOnlyWithinTheTimeTheDeviceIsTrustedFor) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();

    // The times in this test count from here: due at 1500 ms, not yet open at 400, open before
    // 1000. The connection therefore gets a lead of more than 500 ms but less than 1100.
    const auto start = std::chrono::steady_clock::now();
    transport.warm(get(server), milliseconds(1500));
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_EQ(server.connectionCount(), 0u);
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
    // Claimed at its time, and not before it was opened.
    std::this_thread::sleep_for(milliseconds(900));
    // Comes at least 1300 ms after the start; the connection opened early is still waiting and is
    // used.
    Exchanged answer = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(server.connectionCount(), 1u);
}

// The first exchange leaves an idle connection behind. warm does not take that one but opens a
// second and has the first closed.
TEST(CurlTransportWarm, TheConnectionKeptFromBeforeGivesWayToTheEarlyOne) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());

    transport.warm(get(server), kNow);
    ASSERT_TRUE(server.waitForConnections(2, kWait));
    // The device holds one connection of ours at a time.
    EXPECT_TRUE(server.waitForClosedByClient(1, kWait));
    Exchanged answer = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    // The exchange used the early connection; a third would show here.
    EXPECT_EQ(server.connectionCount(), 2u);
}

// First teaches the transport how long this device tolerates an idle connection, then checks that
// the next early one opens closer to its due time.
TEST(CurlTransportWarm, ADeviceSeenClosingAnEarlyConnectionGetsItsNextOneLater) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK"))});
    // The transport is to learn this 300 ms, and from then on to open a connection at most 150 ms
    // ahead.
    server.hangUpIdleAfter(milliseconds(300));
    CurlTransport transport = directTransport();

    // Opened at once, claimed after the device closed it: learnt.
    transport.warm(get(server), kNow);
    ASSERT_TRUE(eventually([&] { return server.idleHangUpCount() == 1; }));
    // Finds the early connection closed by the device and is served on a new one, which is also
    // how the transport learns the device's limit.
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    ASSERT_TRUE(server.waitForClosedByClient(1, kWait));

    // Now opened within half of what the device allowed before its time.
    const std::size_t before = server.connectionCount();
    transport.warm(get(server), milliseconds(1000));
    std::this_thread::sleep_for(milliseconds(700));
    // At 700 ms of 1000 the opening is still to come: with a lead of 150 ms it falls at about 850.
    EXPECT_EQ(server.connectionCount(), before);
    std::this_thread::sleep_for(milliseconds(300));
    Exchanged answer = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    // No second hang-up: the new connection waited for less than the device's 300 ms.
    EXPECT_EQ(server.idleHangUpCount(), 1u);
    EXPECT_EQ(server.requestCount(), 2u);
}

// The transport learns here from a failed exchange: the connection had been idle for about 400 ms
// when the request met the close.
TEST(CurlTransportWarm, ADeviceThatClosesAnEarlyConnectionAsTheRequestArrivesGetsItsNextOneLater) {
    // As when the device's idle close crosses the request: no answer.
    LoopbackServer server({Reply::hangUp(), Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();

    transport.warm(get(server), kNow);
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    std::this_thread::sleep_for(milliseconds(400));
    // The request went out, so it is not repeated; the failure is the expected result.
    ASSERT_FALSE(transport.roundTrip(get(server), kBig).ok());

    // Trusted for half of the 400 ms from now on.
    transport.warm(get(server), milliseconds(1000));
    std::this_thread::sleep_for(milliseconds(700));
    // With a lead of 200 ms the next connection opens at about 800 ms, so at 700 the first is
    // still the only one.
    EXPECT_EQ(server.connectionCount(), 1u);
    std::this_thread::sleep_for(milliseconds(300));
    Exchanged answer = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    // The failed connection and the early one that carried the answer.
    EXPECT_EQ(server.connectionCount(), 2u);
}

// One delivery of a request, whatever the connection does after it went out.

TEST(CurlTransport, ARequestOnAReusedConnectionThatClosesUnansweredIsNotSentAgain) {
    // The second request meets the hang-up on the connection kept from the first. The third reply
    // is there to be taken if the request is sent again, which libcurl by default does when a
    // reused connection closes without an answer.
    LoopbackServer server({Reply::send(httpAnswer(401, "Unauthorized")), Reply::hangUp(),
                           Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());

    Exchanged answer = transport.roundTrip(get(server), kBig);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text,
              "connection closed without an answer; the horn may have sounded");
    EXPECT_EQ(answer.error().kind, FailureKind::kClosedWithoutAnswer);
    // Gives a repeated request time to arrive before the counts are read.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.connectionCount(), 1u);
}

// Compares the whole text, since the warning at its end tells the user that trying again may sound
// the horn twice.
TEST(CurlTransport, AFailureAfterTheRequestWentOutSaysTheHornMayHaveSounded) {
    struct Case {
        const char* what;
        Reply reply;
        std::string text;
    };
    // On a new connection the close is reported in libcurl's own words, "Empty reply from server",
    // and not in those used for a reused one.
    const Case cases[] = {
        {"closed", Reply::hangUp(), "Empty reply from server; the horn may have sounded"},
        {"silent", Reply::silence(),
         "timeout awaiting the answer's head (1 s); the horn may have sounded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server({c.reply});
        CurlTransport transport = directTransport();
        Exchanged answer = transport.roundTrip(get(server), kBig);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().text, c.text);
        // Neither failure leads to a second delivery.
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

// Sets no idle limit of its own, yet the connection has to be closed by the transport within 1.5 s
// of the first answer. The next request then opens another.
TEST(CurlTransport, AKeptConnectionPastItsTrustedTimeIsClosedNotUsed) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK")), Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = directTransport();
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    ASSERT_TRUE(server.waitForClosedByClient(1, milliseconds(1500)));
    ASSERT_TRUE(transport.roundTrip(get(server), kBig).ok());
    EXPECT_EQ(server.connectionCount(), 2u);
}

}  // namespace
}  // namespace kolvo

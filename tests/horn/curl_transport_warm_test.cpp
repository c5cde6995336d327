// Connections opened ahead of their exchange (CurlTransport::warm).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "horn/curl_transport.hpp"
#include "support/loopback_server.hpp"

namespace kolvo {
namespace {

using std::chrono::milliseconds;
using test::httpAnswer;
using test::LoopbackServer;
using test::Reply;

constexpr std::size_t kBig = 1 << 20;
constexpr milliseconds kWait{5000};

HttpRequest get(const LoopbackServer& server, std::string path = "/") {
    HttpRequest request;
    request.url.scheme = "http";
    request.url.host = server.hostPort();
    request.url.path = std::move(path);
    return request;
}

CurlTransport quickTransport() {
    TransportLimits limits;
    limits.connect = milliseconds(5000);
    limits.answerHead = milliseconds(1000);
    limits.answerBody = milliseconds(1000);
    return CurlTransport(TransportEnvironment{}, limits);
}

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

TEST(CurlTransportWarm, TheExchangeGoesOutOnTheConnectionOpenedBeforeIt) {
    LoopbackServer server(
        {Reply::send(httpAnswer(401, "Unauthorized")), Reply::send(httpAnswer(200, "OK"))});
    CurlTransport transport = quickTransport();

    transport.warm(get(server), milliseconds(10'000));
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    // Connected, and nothing of the request is sent until it is asked for.
    std::this_thread::sleep_for(milliseconds(200));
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

TEST(CurlTransportWarm, AConnectionNoExchangeClaimsIsClosedUnusedWhenItsHoldEnds) {
    LoopbackServer server;
    CurlTransport transport = quickTransport();

    transport.warm(get(server), milliseconds(300));
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    EXPECT_TRUE(server.waitForClosedByClient(1, kWait));
    EXPECT_EQ(server.requestCount(), 0u);
}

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
        CurlTransport transport = quickTransport();

        transport.warm(get(server), milliseconds(500));
        ASSERT_TRUE(server.waitForConnections(1, kWait));
        HttpRequest request = get(server, c.target);
        request.headers = c.fields;
        Exchanged answer = transport.roundTrip(request, kBig);
        ASSERT_TRUE(answer.ok()) << answer.error().text;
        EXPECT_EQ(server.connectionCount(), 2u);
        EXPECT_TRUE(server.waitForClosedByClient(1, kWait));
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST(CurlTransportWarm, ADeviceThatDropsTheEarlyConnectionIsServedOnANewOne) {
    LoopbackServer server({Reply::send(httpAnswer(200, "OK"))});
    server.hangUpIdleAfter(milliseconds(100));
    CurlTransport transport = quickTransport();

    transport.warm(get(server), milliseconds(10'000));
    ASSERT_TRUE(eventually([&] { return server.idleHangUpCount() == 1; }));

    Exchanged answer = transport.roundTrip(get(server), kBig);
    ASSERT_TRUE(answer.ok()) << answer.error().text;
    EXPECT_EQ(answer.value().statusCode, 200);
    EXPECT_EQ(server.connectionCount(), 2u);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(CurlTransportWarm, ADeviceThatRefusesTheEarlyConnectionFailsAsWithoutIt) {
    HttpRequest request;
    {
        LoopbackServer gone;
        request = get(gone);
    }
    CurlTransport transport = quickTransport();

    transport.warm(request, milliseconds(10'000));
    std::this_thread::sleep_for(milliseconds(100));
    Exchanged answer = transport.roundTrip(request, kBig);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, FailureKind::kRefused);
}

TEST(CurlTransportWarm, TheClaimingRequestsDeadlineBoundsTheExchange) {
    LoopbackServer server({Reply::silence()});
    CurlTransport transport = quickTransport();

    transport.warm(get(server), milliseconds(10'000));
    ASSERT_TRUE(server.waitForConnections(1, kWait));
    HttpRequest request = get(server);
    request.deadline =
        RequestDeadline{std::chrono::steady_clock::now() + milliseconds(300), milliseconds(300)};
    Exchanged answer = transport.roundTrip(request, kBig);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, FailureKind::kDeadline);
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST(CurlTransportWarm, EndingTheTransportClosesAWaitingConnectionAtOnceWithNothingSent) {
    LoopbackServer server;
    {
        CurlTransport transport = quickTransport();
        transport.warm(get(server), milliseconds(600'000));
        ASSERT_TRUE(server.waitForConnections(1, kWait));
    }
    EXPECT_TRUE(server.waitForClosedByClient(1, kWait));
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace kolvo

#include "horn/early_connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kolvo {
namespace {

using std::chrono::milliseconds;

TEST(IdleTrust, TrustsADeviceForHalfTheShortestIdleTimeItWasSeenClosingAConnectionAfter) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, milliseconds>> closes;
        milliseconds trusted;
    };
    const Case cases[] = {
        {"never seen closing one", {}, milliseconds(750)},
        {"closing after 1 s", {{"horn", milliseconds(1000)}}, milliseconds(500)},
        {"closing after 4 s: no longer than a device never seen closing one",
         {{"horn", milliseconds(4000)}},
         milliseconds(750)},
        {"the shortest of its closes",
         {{"horn", milliseconds(300)}, {"horn", milliseconds(1000)}},
         milliseconds(150)},
        {"another device's closes", {{"other", milliseconds(200)}}, milliseconds(750)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IdleTrust trust;
        for (const auto& [origin, idle] : c.closes)
            trust.learnClosed(origin, idle);
        EXPECT_EQ(trust.trusted("horn"), c.trusted);
    }
}

TEST(EarlyTimes, OpensWithinTheTrustedTimeBeforeTheRequestAndNeverInThePast) {
    struct Case {
        const char* what;
        milliseconds due;
        milliseconds trusted;
        milliseconds dropKeptAt;
        milliseconds connectAt;
        milliseconds until;
    };
    const Case cases[] = {
        {"two seconds ahead", milliseconds(2000), milliseconds(750), milliseconds(1100),
         milliseconds(1250), milliseconds(4000)},
        {"a device trusted briefly", milliseconds(2000), milliseconds(100), milliseconds(1750),
         milliseconds(1900), milliseconds(4000)},
        {"due sooner than trusted", milliseconds(500), milliseconds(750), milliseconds(0),
         milliseconds(0), milliseconds(2500)},
        {"just before the hand-over", milliseconds(800), milliseconds(750), milliseconds(0),
         milliseconds(50), milliseconds(2800)},
        {"due now", milliseconds(0), milliseconds(750), milliseconds(0), milliseconds(0),
         milliseconds(2000)},
    };
    const Clock::time_point now = Clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EarlyTimes times = earlyTimes(now, now + c.due, c.trusted);
        EXPECT_EQ(times.dropKeptAt - now, c.dropKeptAt);
        EXPECT_EQ(times.connectAt - now, c.connectAt);
        EXPECT_EQ(times.until - now, c.until);
    }
}

}  // namespace
}  // namespace kolvo

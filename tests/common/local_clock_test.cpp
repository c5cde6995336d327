#include "common/local_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace kolvo {
namespace {

using namespace std::chrono_literals;

TEST(LocalClock, AgreesWithTheSystemClock) {
    const auto before = std::chrono::system_clock::now();
    const LocalTime now = localTimeNow();
    const auto after = std::chrono::system_clock::now();
    const auto at =
        std::chrono::seconds(now.epochSeconds) + std::chrono::nanoseconds(now.nanosecond);
    EXPECT_GE(at + 1ms,
              std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()));
    EXPECT_LE(at,
              std::chrono::duration_cast<std::chrono::nanoseconds>(after.time_since_epoch()) + 1ms);
    EXPECT_GE(now.nanosecond, 0);
    EXPECT_LT(now.nanosecond, 1'000'000'000);

    // The broken-down fields are the local time of that same second.
    const std::time_t seconds = static_cast<std::time_t>(now.epochSeconds);
    const std::tm* expected = std::localtime(&seconds);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(now.fields.tm_year, expected->tm_year);
    EXPECT_EQ(now.fields.tm_yday, expected->tm_yday);
    EXPECT_EQ(now.fields.tm_wday, expected->tm_wday);
    EXPECT_EQ(now.fields.tm_hour, expected->tm_hour);
    EXPECT_EQ(now.fields.tm_min, expected->tm_min);
    EXPECT_EQ(now.fields.tm_sec, expected->tm_sec);
}

TEST(LocalClock, SleepsAtLeastTheDurationOnTheSteadyClock) {
    const std::chrono::nanoseconds start = steadyNow();
    sleepFor(20ms);
    const std::chrono::nanoseconds slept = steadyNow() - start;
    EXPECT_GE(slept, 20ms);
    EXPECT_LT(slept, 5s);  // only a guard against hanging; no timing claim
    const std::chrono::nanoseconds again = steadyNow();
    sleepFor(-5ms);
    sleepFor(0ns);
    EXPECT_LT(steadyNow() - again, 5s);
}

}  // namespace
}  // namespace kolvo

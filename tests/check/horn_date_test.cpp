// The horn's Date header: read only in its one current form, and the line
// when it lies past the bound from this machine's clock, either way.
#include "check/horn_date.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console_startup.hpp"
#include "support/capture_output.hpp"
#include "support/fake_zone.hpp"

namespace kolvo {
namespace {

using test::utcSeconds;

// 30 February 2027 would roll over to Tuesday, 2 March, so its row carries Tue: a reader that
// normalised the date first would find the weekday right, and only a check of the day against its
// month refuses it.
TEST(HornDate, OnlyTheCurrentFormWithATrueDateIsRead) {
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds;
    } rows[] = {
        {"Wed, 16 Dec 2026 05:03:00 GMT", utcSeconds(2026, 12, 16, 5, 3)},
        {"Thu, 29 Feb 2024 23:59:59 GMT", utcSeconds(2024, 2, 29, 23, 59, 59)},
        {"Thu, 01 Jan 1970 00:00:00 GMT", utcSeconds(1970, 1, 1)},
        {"Tue, 16 Dec 2026 05:03:00 GMT", std::nullopt},  // the wrong weekday
        {"Tue, 30 Feb 2027 05:03:00 GMT", std::nullopt},  // no such date
        {"Wed, 16 Dec 2026 24:00:00 GMT", std::nullopt},
        {"Wed, 16 Dec 2026 05:03:00 UTC", std::nullopt},
        {"Wed, 16 Dez 2026 05:03:00 GMT", std::nullopt},
        {"Wed, 6 Dec 2026 05:03:00 GMT", std::nullopt},
        {"Wednesday, 16-Dec-26 05:03:00 GMT", std::nullopt},  // obsolete forms
        {"Wed Dec 16 05:03:00 2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        // Comparing optionals covers both outcomes at once: the epoch row must hold the value 0,
        // which is not the same as std::nullopt.
        EXPECT_EQ(httpDateSeconds(row.text), row.seconds) << row.text;
    }
    EXPECT_EQ(httpDateText(utcSeconds(2026, 12, 16, 5, 3)), "Wed, 16 Dec 2026 05:03:00 GMT");
    // One second before the epoch is the count -1. Division that truncates towards zero would put
    // it on day 0, a Thursday, so the expected Wednesday needs days rounded down.
    EXPECT_EQ(httpDateText(utcSeconds(1969, 12, 31, 23, 59, 59)), "Wed, 31 Dec 1969 23:59:59 GMT");
}

TEST(HornDate, ClocksFurtherApartThanTheBoundAreNamedWithTheAmount) {
    const std::int64_t local = utcSeconds(2026, 12, 16, 5);
    // Below 60 s the exact seconds stand; from there the amount is rounded to the nearest minute,
    // halves up: 89 s gives 1 min, 90 s gives 2 min, and 3600 - 29 = 3571 s gives 60 min, written
    // 1 h. The sign does not change the text. The first row past the bound reads 31 s, so the
    // bound is 30 s and is itself still allowed.
    const struct {
        std::int64_t hornAhead;
        std::string line;  // empty: none
    } rows[] = {
        {0, ""},
        {kClockDifferenceBound, ""},
        {-kClockDifferenceBound, ""},
        {kClockDifferenceBound + 1, "One of the two clocks is off by 31 s"},
        {59, "One of the two clocks is off by 59 s"},
        {89, "One of the two clocks is off by 1 min"},
        {90, "One of the two clocks is off by 2 min"},
        {-179, "One of the two clocks is off by 3 min"},
        {180, "One of the two clocks is off by 3 min"},
        {3600 - 29, "One of the two clocks is off by 1 h"},
        {-(2 * 3600 + 60), "One of the two clocks is off by 2 h 1 min"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hornAhead);
        // New in each round, so a line logged for one row cannot satisfy the next, and declared
        // before the logger that writes through its address.
        test::CaptureOutput output;
        LoggerSettings settings = programLoggerSettings();
        settings.output = &output;
        settings.consoleWidth = [] { return 200; };
        const ScopedConsoleDecisions plain({false, false, false});
        logClockDifference(httpDateText(local + row.hornAhead), local, ConsoleLogger(settings));
        const std::string text = test::withoutSgr(output.text());
        if (row.line.empty()) {
            EXPECT_EQ(text, "");
            continue;
        }
        // The line end is part of the match, so "1 h" cannot pass for "1 h 1 min".
        EXPECT_NE(text.find("INFO  " + row.line + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("├ Horn's Date: " + httpDateText(local + row.hornAhead)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("├ This machine: Wed, 16 Dec 2026 05:00:00 GMT"), std::string::npos)
            << text;
    }
    // A missing or unreadable header says nothing.
    test::CaptureOutput output;
    LoggerSettings settings = programLoggerSettings();
    settings.output = &output;
    logClockDifference("", local, ConsoleLogger(settings));
    logClockDifference("yesterday", local, ConsoleLogger(settings));
    EXPECT_EQ(output.text(), "");
}

}  // namespace
}  // namespace kolvo

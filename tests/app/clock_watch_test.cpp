// kolvo's clock line: said once at start, then only when the status changed,
// and the status read at most once an hour.
#include "app/startup/clock_watch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/console_startup.hpp"
#include "support/capture_output.hpp"

namespace kolvo {
namespace {

using std::chrono::minutes;
using State = ClockSync::State;

const ClockSync kKept{State::kSynchronized, "", "the kernel reports the clock synchronized", ""};
const ClockSync kDrifting{State::kNotSynchronized, "",
                          "the kernel reports the clock unsynchronized",
                          "turn on time synchronization"};

TEST(ClockWatch, SaysTheStatusAtStartThenOnlyWhenItChangedReadingAtMostHourly) {
    test::CaptureOutput output;
    LoggerSettings settings = programLoggerSettings();
    settings.output = &output;
    settings.consoleWidth = [] { return 200; };
    const ScopedConsoleDecisions plain({false, false, false});
    const ConsoleLogger log(settings);
    ClockSync machine = kDrifting;
    int reads = 0;
    ClockWatch watch([&] {
        ++reads;
        return machine;
    });
    const auto lines = [&] { return test::withoutSgr(output.text()); };

    watch.poll(minutes(0), log);
    EXPECT_EQ(reads, 1);
    EXPECT_NE(lines().find("INFO  Clock not kept by a time server"), std::string::npos) << lines();
    // The time server is set up: unseen until an hour has passed since the last reading.
    machine = kKept;
    watch.poll(minutes(59), log);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(lines().find("Clock kept by"), std::string::npos);
    watch.poll(minutes(60), log);
    EXPECT_EQ(reads, 2);
    EXPECT_NE(lines().find("INFO  Clock kept by a time server"), std::string::npos) << lines();
    // The same status again: read, and nothing said.
    const std::size_t said = lines().size();
    watch.poll(minutes(121), log);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(lines().size(), said);
}

}  // namespace
}  // namespace kolvo

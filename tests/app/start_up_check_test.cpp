// kolvo's start-up check: the error findings, then "No horn can sound" when the
// shared verdict finds no horn ahead in the coming year; notices stay unsaid.
#include "app/startup/start_up_check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console_startup.hpp"
#include "support/capture_output.hpp"
#include "support/fake_zone.hpp"
#include "support/verdict_files.hpp"

namespace kolvo {
namespace {

// The start-up check's lines for `yaml`, as loaded whole from a file that exists.
std::string startUpLines(const std::string& yaml) {
    LoadedFile loaded;
    loaded.file.bytes = yaml;
    loaded.file.decodeError = decodeConfig(yaml, loaded.conf);
    loaded.stamp.exists = true;
    test::CaptureOutput output;
    LoggerSettings settings = programLoggerSettings();
    settings.output = &output;
    settings.consoleWidth = [] { return 400; };
    settings.maxWidth = 400;  // each line whole: "... Why: <why> What to do: ..."
    const ScopedConsoleDecisions plain({false, false, false});
    logStartUpCheck("config.yaml", loaded, test::FakeZone(), test::verdictNow(),
                    ConsoleLogger(settings));
    return test::withoutSgr(output.text());
}

TEST(StartUpCheck, GivesTheSharedVerdictOnEachFileAndNoOtherError) {
    for (const test::VerdictFile& file : test::verdictFiles()) {
        SCOPED_TRACE(file.name);
        const std::string lines = startUpLines(file.yaml);
        if (file.why.empty()) {
            EXPECT_EQ(lines, "");
            continue;
        }
        EXPECT_NE(lines.find("ERROR No horn can sound"), std::string::npos) << lines;
        EXPECT_NE(lines.find(" Why: " + file.why + " What to do: "), std::string::npos) << lines;
        EXPECT_EQ(lines.find("INFO"), std::string::npos) << lines;
    }
}

}  // namespace
}  // namespace kolvo

// kolvo-check: tells before the first horn whether config.yaml sounds the horn
// when the user expects it, and with --try whether the horn accepts us.
#include <chrono>
#include <cstdio>

#include "check/check_run.hpp"
#include "check/options.hpp"
#include "common/clock_sync.hpp"
#include "common/command_line.hpp"
#include "common/local_clock.hpp"
#include "console/console_startup.hpp"
#include "console/standard_output.hpp"
#include "horn/curl_transport.hpp"

namespace {

// The output is the whole purpose of the command: it waits for its reader as
// long as the reader takes bytes, and gives up only on one that took nothing
// for this long.
constexpr std::chrono::seconds kReaderPatience{60};

int runCommand(int argc, char** argv) {
    using namespace kolvo;
    const Result<CheckOptions> parsed = parseCheckOptions(commandLineArguments(argc, argv));
    if (!parsed) {
        standardOutput().write(parsed.error().text + "\n" + checkUsageHint());
        return kCheckUnusable;
    }
    const CheckOptions& options = parsed.value();
    if (options.help) {
        standardOutput().write(checkUsage());
        return kCheckClean;
    }
    // The "now" of the whole run: findings, plan and --try agree on it.
    const std::int64_t now = localTimeNow().epochSeconds;
    // Several horns are tried at once through the one transport, which runs
    // overlapping exchanges side by side as it does for kolvo.
    return runCheck(options, {machineZone(), now, processTransport(), programLoggerSettings(),
                              machineClockSync, [] { return localTimeNow().epochSeconds; }});
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kolvo;
    setStandardOutputPatience(kReaderPatience);
    // The same console decisions as the program's: colour, NO_COLOR, widths.
    startConsole();
    const int status = runCommand(argc, argv);
    if (!finishStandardOutput(kReaderPatience)) {
        std::fprintf(stderr, "kolvo-check: output lost: standard output took nothing for %lld s\n",
                     static_cast<long long>(kReaderPatience.count()));
        return kCheckUnusable;
    }
    return status;
}

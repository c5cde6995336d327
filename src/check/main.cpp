// kolvo-check: tells before the first horn whether config.yaml sounds the horn
// when the user expects it, and with --try whether the horn accepts us.
#include "check/check_run.hpp"
#include "check/options.hpp"
#include "common/local_clock.hpp"
#include "console/console_startup.hpp"
#include "console/text_output.hpp"

int main(int argc, char** argv) {
    using namespace kolvo;
    // The same console decisions as the program's: colour, NO_COLOR, widths.
    startConsole();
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
    return runCheck(options, {machineZone(), now, processTransport(), programLoggerSettings()});
}

#include <memory>
#include <optional>

#include "app/hosting/systemd_hooks.hpp"
#include "app/loop/schedule_loop.hpp"
#include "app/loop/service_hooks.hpp"
#include "app/program.hpp"
#include "app/windows_service.hpp"
#include "console/banner.hpp"
#include "console/console_logger.hpp"
#include "console/console_startup.hpp"
#include "console/journal_sink.hpp"

// The start-up sequence; command-line arguments are not read.
int main() {
    using namespace kolvo;
    // Started by the Windows service manager: the service, with its own log.
    if (const std::optional<int> code = runAsServiceWhenStartedByManager()) {
        return *code;
    }
    // Colour, the console's escape-sequence mode and East Asian width are
    // decided before the first byte is written.
    startConsole();
    printBanner();
    // Under systemd with standard output to the journal: one journal entry per log entry.
    const std::unique_ptr<LineSink> journal = journalSinkForStandardOutput();
    LoggerSettings settings = programLoggerSettings();
    settings.sink = journal.get();
    ConsoleLogger log(settings);
    const std::unique_ptr<ServiceHooks> manager = systemdHooks();
    return runProgram(log, manager ? *manager : noServiceHooks());
}

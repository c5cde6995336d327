#include <memory>

#include "app/next_horn.hpp"
#include "app/schedule_loop.hpp"
#include "app/service_hooks.hpp"
#include "app/systemd_hooks.hpp"
#include "config/config.hpp"
#include "console/banner.hpp"
#include "console/console_logger.hpp"
#include "console/console_startup.hpp"
#include "console/journal_sink.hpp"

// The start-up sequence; command-line arguments are not read.
int main() {
    using namespace kolvo;
    // Colour, the console's escape-sequence mode and East Asian width are
    // decided before the first byte is written.
    startConsole();
    printBanner();
    // Under systemd with standard output to the journal: one journal entry per log entry.
    const std::unique_ptr<LineSink> journal = journalSinkForStandardOutput();
    LoggerSettings settings = programLoggerSettings();
    settings.sink = journal.get();
    ConsoleLogger log(settings);
    config conf;
    conf.getConf(log);
    log.info("Kolvo system activated!");
    const std::unique_ptr<ServiceHooks> manager = systemdHooks();
    HornStatusHooks hooks(conf, manager ? *manager : noServiceHooks(), systemScheduleClock());
    hooks.ready(hooks.statusNow());
    // Returns only when a service manager asked the program to stop.
    runSchedule(conf, log, hooks);
    log.info("Kolvo system stopped");
    return 0;
}

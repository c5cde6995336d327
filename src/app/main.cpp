#include <cstdlib>
#include <optional>
#include <utility>

#include "app/config_reload.hpp"
#include "app/instance_guard.hpp"
#include "app/reload_signal.hpp"
#include "app/schedule_loop.hpp"
#include "app/start_up_check.hpp"
#include "config/config.hpp"
#include "console/banner.hpp"
#include "console/console_logger.hpp"
#include "console/console_startup.hpp"
#include "schedule/local_zone.hpp"

// The start-up sequence; command-line arguments are not read.
int main() {
    using namespace kolvo;
    // Colour, the console's escape-sequence mode and East Asian width are
    // decided before the first byte is written.
    startConsole();
    printBanner();
    ConsoleLogger log(programLoggerSettings());
    // Held until the process ends: a second copy in this folder stops here.
    const InstanceLock lock = InstanceLock::acquire();
    if (!mayRun(lock, log)) {
        return EXIT_FAILURE;
    }
    listenForReloadSignal();
    const std::string file = "config.yaml";
    LoadedFile loaded = loadFile(file, log);
    log.info("Kolvo system activated!");
    logStartUpCheck(file, loaded, machineZone(), localTimeNow().epochSeconds, log);

    ConfigReload reload(file, loaded.stamp);
    runSchedule(loaded.conf, log, [&](std::chrono::nanoseconds steady) -> std::optional<config> {
        std::optional<LoadedFile> next = reload.poll(steady, takeReloadSignal(), log);
        if (!next) {
            return std::nullopt;
        }
        logStartUpCheck(file, *next, machineZone(), localTimeNow().epochSeconds, log);
        return std::move(next->conf);
    });
}

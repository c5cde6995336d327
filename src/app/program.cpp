#include "app/program.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/config_reload.hpp"
#include "app/instance_guard.hpp"
#include "app/next_horn.hpp"
#include "app/reload_signal.hpp"
#include "app/schedule_loop.hpp"
#include "app/start_up_check.hpp"
#include "common/local_clock.hpp"
#include "config/config.hpp"
#include "schedule/local_zone.hpp"

namespace kolvo {
namespace {

void checkLoaded(const LoadedFile& loaded, const ConsoleLogger& log) {
    logStartUpCheck(kConfigFileName, loaded, machineZone(), localTimeNow().epochSeconds, log);
}

}  // namespace

int runProgram(const ConsoleLogger& log, ServiceHooks& manager) {
    // Held until the process ends: a second copy in this folder stops here.
    const InstanceLock lock = InstanceLock::acquire();
    if (!mayRun(lock, log)) {
        return kExitAlreadyRunning;
    }
    listenForReloadSignal();
    const LoadedFile loaded = loadFile(kConfigFileName, log);
    log.info("Kolvo system activated!");
    checkLoaded(loaded, log);
    // The service manager hears what comes next, and again once that has passed.
    HornStatusHooks hooks(loaded.conf, manager, systemScheduleClock());
    hooks.ready(hooks.statusNow());
    ConfigReload reload(kConfigFileName, loaded.stamp);
    const ConfigUpdate update = [&](std::chrono::nanoseconds steady) -> std::optional<config> {
        const bool asked = hooks.takeReloadRequest() || takeReloadSignal();
        std::optional<LoadedFile> next = reload.poll(steady, asked, log);
        if (!next) {
            return std::nullopt;
        }
        checkLoaded(*next, log);
        hooks.configChanged(next->conf);
        return std::move(next->conf);
    };
    // Returns only when a service manager asked the program to stop.
    runSchedule(loaded.conf, log, hooks, update);
    log.info("Kolvo system stopped");
    return 0;
}

}  // namespace kolvo

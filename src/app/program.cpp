#include "app/program.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/lock/instance_guard.hpp"
#include "app/loop/next_horn.hpp"
#include "app/loop/schedule_loop.hpp"
#include "app/reload/config_reload.hpp"
#include "app/reload/reload_signal.hpp"
#include "app/startup/clock_watch.hpp"
#include "app/startup/start_up_check.hpp"
#include "common/clock_sync.hpp"
#include "common/local_clock.hpp"
#include "config/config.hpp"
#include "schedule/local_zone.hpp"

namespace kolvo {
namespace {

void checkLoaded(const LoadedFile& loaded, const ConsoleLogger& log) {
    logStartUpCheck(kConfigFileName, loaded, machineZone(), localTimeNow().epochSeconds, log);
}

// The start-up check's verdict on a file read again: why no horn can sound with it.
std::optional<std::string> noHornWith(const LoadedFile& loaded) {
    const std::optional<NoHornCause> cause =
        noHornCause(hornOutlook(loaded, machineZone(), localTimeNow().epochSeconds));
    if (!cause) {
        return std::nullopt;
    }
    return cause->why;
}

}  // namespace

int runProgram(const ConsoleLogger& log, ServiceHooks& manager) {
    // Held until the process ends: a second copy on this config.yaml stops here,
    // and so does a copy that cannot take the lock.
    const InstanceLock lock = InstanceLock::acquire(kConfigFileName);
    if (!mayRun(lock, log)) {
        return lock.state() == InstanceLock::State::kBusy ? kExitAlreadyRunning : kExitNoLock;
    }
    listenForReloadSignal();
    const LoadedFile loaded = loadFile(kConfigFileName, log);
    log.info("Kolvo system activated!");
    checkLoaded(loaded, log);
    ClockWatch clock(machineClockSync);
    clock.poll(steadyNow(), log);
    // The service manager hears what comes next, and again once that has passed.
    HornStatusHooks hooks(loaded.conf, manager, systemScheduleClock());
    hooks.ready(hooks.statusNow());
    // Reads on a thread of its own; the file's lines and the start-up check come from
    // there, held until the loop takes the file (or drops it at a stop).
    ConfigReload reload(
        kConfigFileName, loaded, noHornWith,
        [](const LoadedFile& next, const ConsoleLogger& lines) { checkLoaded(next, lines); });
    const ConfigUpdate update = [&](std::chrono::nanoseconds steady) -> std::optional<ConfigSwap> {
        // Between passes, as the file: the clock's line when its status changed.
        clock.poll(steady, log);
        const bool asked = hooks.takeReloadRequest() || takeReloadSignal();
        std::optional<LoadedFile> next = reload.poll(steady, asked, log);
        if (!next) {
            return std::nullopt;
        }
        hooks.configChanged(next->conf, next->days);
        return ConfigSwap(std::move(next->conf), next->noticed, std::move(next->days));
    };
    // Returns only when a service manager asked the program to stop.
    runSchedule(loaded.conf, log, hooks, update);
    log.info("Kolvo system stopped");
    return 0;
}

}  // namespace kolvo

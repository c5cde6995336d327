#include "app/program.hpp"

#include "app/next_horn.hpp"
#include "app/schedule_loop.hpp"
#include "config/config.hpp"
#include "schedule/config_lines.hpp"

namespace kolvo {

int runProgram(const ConsoleLogger& log, ServiceHooks& manager) {
    config conf;
    logConfigLoad(conf, conf.getConf(), log);
    log.info("Kolvo system activated!");
    // The service manager hears what comes next, and again once that has passed.
    HornStatusHooks hooks(conf, manager, systemScheduleClock());
    hooks.ready(hooks.statusNow());
    // Returns only when a service manager asked the program to stop.
    runSchedule(conf, log, hooks);
    log.info("Kolvo system stopped");
    return 0;
}

}  // namespace kolvo

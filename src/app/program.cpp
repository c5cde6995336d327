#include "app/program.hpp"

#include "app/schedule.hpp"
#include "config/config.hpp"

namespace kolvo {

int runProgram(const ConsoleLogger& log, ServiceHooks& hooks) {
    config conf;
    conf.getConf(log);
    log.info("Kolvo system activated!");
    hooks.ready({});
    // Returns only when a service manager asked the program to stop.
    runSchedule(conf, log, hooks);
    log.info("Kolvo system stopped");
    return 0;
}

}  // namespace kolvo

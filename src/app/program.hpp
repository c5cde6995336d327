// The program's work once its logger is made, shared by the console program
// and the Windows service: load config.yaml, announce the start, report ready,
// run the schedule until the hooks ask it to stop, write the last line.
#pragma once

#include "app/loop/service_hooks.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// Exit code of a copy that found another one running its config.yaml.
inline constexpr int kExitAlreadyRunning = 1;
// Exit code of a copy that could not take its lock, or found it held by
// another program: it does not run unguarded.
inline constexpr int kExitNoLock = 2;

// Takes the lock of config.yaml (instance_lock.hpp), then logs "Kolvo system activated!"
// after the configuration's lines, the start-up check (start_up_check.hpp),
// runs the schedule, loading config.yaml again when it changed or `manager`
// or SIGHUP asks (config_reload.hpp), and logs "Kolvo system stopped" when the
// loop has returned. Gives the exit code: 0, kExitAlreadyRunning or kExitNoLock.
int runProgram(const ConsoleLogger& log, ServiceHooks& manager);

}  // namespace kolvo

// The program's work once its logger is made, shared by the console program
// and the Windows service: load config.yaml, announce the start, report ready,
// run the schedule until the hooks ask it to stop, write the last line.
#pragma once

#include "app/service_hooks.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// Logs "Kolvo system activated!" after the configuration's lines and
// "Kolvo system stopped" when the loop has returned; gives the exit code, 0.
int runProgram(const ConsoleLogger& log, ServiceHooks& manager);

}  // namespace kolvo

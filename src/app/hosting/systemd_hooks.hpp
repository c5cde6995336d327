// The program as a systemd service (Type=notify): readiness and status through
// the notification socket, a watchdog ping at the end of every pass of the
// schedule loop, and SIGTERM taken as a request to stop after the horn request
// under way (schedule_loop.hpp).
#pragma once

#include <memory>

#include "app/loop/service_hooks.hpp"

namespace kolvo {

// The hooks when systemd started the program with a notification socket
// (NOTIFY_SOCKET set); nullptr otherwise, and always on Windows. Without
// WATCHDOG_USEC for this process, passDone() sends nothing.
std::unique_ptr<ServiceHooks> systemdHooks();

}  // namespace kolvo

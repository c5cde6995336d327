// What kolvo says when another copy already runs its folder.
#pragma once

#include "app/instance_lock.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// False when another copy holds the folder: then logs the error line
// "Kolvo is already running in this folder" with "Process ID" (when known)
// and "Folder". True otherwise, silently.
bool mayRun(const InstanceLock& lock, const ConsoleLogger& log);

}  // namespace kolvo

// What kolvo says when it may not run: another copy already runs its
// config.yaml, or the lock that keeps a second copy out cannot be taken.
#pragma once

#include "app/lock/instance_lock.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// True when `lock` is held, silently. Otherwise false, after one error line:
//   kBusy:         "Kolvo is already running in this folder", with "Process ID"
//                  (when known), "Folder" and, when config.yaml is a link to a
//                  file elsewhere, "File" (the real file);
//   kOtherProgram: "Another program holds Kolvo's lock", with "Process ID" and
//                  "Program" (when known), "Folder" and "File" as above;
//   kFailed:       "Kolvo cannot take its lock and does not run", with "Why"
//                  (the cause), "Folder" and "File" as above.
bool mayRun(const InstanceLock& lock, const ConsoleLogger& log);

}  // namespace kolvo

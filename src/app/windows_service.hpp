// kolvo.exe as a Windows service. windows_service_win32.cpp and
// windows_service_posix.cpp implement it per platform.
#pragma once

#include <optional>

namespace kolvo {

// When the Windows service manager started this process: runs the program as
// the service "kolvo" (or an instance, "kolvo-NAME") until the manager stops
// it, and gives the exit code. Otherwise (always on other systems) gives
// nothing at once, having written nothing, and the console program runs as it
// always does, reading no arguments.
//
// As the service: reads its arguments (common/service_identity.hpp: none, or
// the instance and its folder) and works in the folder of kolvo.exe or the
// instance's; no start-up screen; every
// log line goes to kolvo.log there (service_log.hpp), the limit for moving it
// aside read from KOLVO_LOG_ROTATE_BYTES; reports running once the
// configuration is loaded; takes stop and shutdown (the horn request under way
// finishes, "Kolvo system stopped" is written, the process ends) and the
// parameter-change control (a request to load config.yaml again). Events go
// to the event source of its instance. Arguments it does not understand, or
// a folder it cannot enter, end the start with one error event
// (commandLineRefusal, folderRefusal of app/hosting/service_log.hpp) and the
// exit code kExitCommandLineNotUnderstood or kExitFolderNotEntered.
std::optional<int> runAsServiceWhenStartedByManager();

}  // namespace kolvo

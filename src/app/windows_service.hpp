// kolvo.exe as a Windows service. windows_service_win32.cpp and
// windows_service_posix.cpp implement it per platform.
#pragma once

#include <optional>

namespace kolvo {

// When the Windows service manager started this process: runs the program as
// the service "kolvo" until the manager stops it, and gives the exit code.
// Otherwise (always on other systems) gives nothing at once, having written
// nothing, and the console program runs as it always does.
//
// As the service: works in the folder of kolvo.exe; no start-up screen; every
// log line goes to kolvo.log there (service_log.hpp), the limit for moving it
// aside read from KOLVO_LOG_ROTATE_BYTES; reports running once the
// configuration is loaded; takes stop and shutdown (the horn request under way
// finishes, "Kolvo system stopped" is written, the process ends) and the
// parameter-change control (a request to load config.yaml again).
std::optional<int> runAsServiceWhenStartedByManager();

}  // namespace kolvo

// kolvo-service's commands carried out through the Windows service manager
// and the registry. Windows builds only.
#pragma once

#include <string>
#include <variant>

#include "service/service_setup.hpp"

namespace kolvo {

// Runs `command` for the service whose program lies in `folder` (the folder of
// kolvo-service.exe, as UTF-16). Gives the text to print on success, or the
// failure (failureMessage words it).
//   install:   checks the folder, creates the service (own process, LocalSystem,
//              automatic start, the description), sets the recovery actions
//              (restart after 10 s, three times, count reset after a day),
//              registers the event source, then starts the service and waits
//              until it reports running. A step that fails after the service
//              was created removes it again, except the start.
//   uninstall: stops the service if it runs, deletes it and removes the event
//              source (a source left behind by an earlier removal goes too).
//   start, stop: wait until the service runs / has stopped (at most the
//              stop time of common/request_time_limit.hpp and 20 s more).
//   status:    statusText of what the service manager reports.
std::variant<std::string, SetupError> runServiceCommand(ServiceCommand command,
                                                        const std::wstring& folder);

}  // namespace kolvo

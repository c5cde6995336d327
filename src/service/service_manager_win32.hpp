// kolvo-service's commands carried out through the Windows service manager
// and the registry. Windows builds only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "service/service_setup.hpp"

namespace kolvo {

// Runs the request's command for the service of its instance, whose program
// lies in `programFolder` (the folder of kolvo-service.exe, as UTF-16). Gives
// the text to print on success, or the failure (failureMessage words it).
//   install:   checks the folders (an instance's made absolute from the
//              current folder), creates the service (own process,
//              LocalSystem, automatic start; an instance's command line from
//              serviceCommandLine), configureService, registers the
//              instance's event source, then starts the service and waits
//              until it reports running. A step that fails after the service
//              was created removes it again, and so does a start refused
//              because another service runs in the folder (kFolderTaken, that
//              service found by the process the lock's refusal names); any
//              other failed start leaves it installed.
//   uninstall: stops the service if it runs, deletes it and removes its event
//              source (a source left behind by an earlier removal goes too).
//   start, stop: wait until the service runs / has stopped (at most the
//              stop time of common/request_time_limit.hpp and 20 s more).
//              A start that ends at once is kFolderTaken as above, or
//              kDidNotStart with the exit code and the cause in kolvo.log or,
//              when the service ended before it could write there, the cause
//              its exit code stands for (causeOfExitCode).
//   status:    statusText of what the service manager reports.
// One ChangeServiceConfig2W call on the service: the information level and
// its structure. False when it failed, the reason in GetLastError.
using ChangeServiceConfig2Call = std::function<bool(std::uint32_t level, void* info)>;

// What install sets after CreateService, one call each, in this order:
//   SERVICE_CONFIG_DESCRIPTION           `description` (serviceDescriptionOf)
//   SERVICE_CONFIG_FAILURE_ACTIONS       kRestartsInARow restarts, each kRestartDelayMilliseconds
//                                        after the failure; the count reset after
//                                        kFailureCountResetSeconds without failure
//   SERVICE_CONFIG_FAILURE_ACTIONS_FLAG  TRUE: a stop with an exit code other than 0
//                                        counts as a failure too
// Windows takes action N for the Nth failure and the last one for every
// failure after that: the service is restarted 10 s after every failure.
// Stops at the first call that fails, with its step named.
std::optional<SetupError> configureService(std::string_view description,
                                           const ChangeServiceConfig2Call& change);

std::variant<std::string, SetupError> runServiceCommand(const ServiceRequest& request,
                                                        const std::wstring& programFolder);

}  // namespace kolvo

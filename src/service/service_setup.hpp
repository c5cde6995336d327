// kolvo-service's decisions that do not need Windows: which command was asked
// for, whether the folder can hold the service, how a failure is told to the
// administrator, and how the service's state reads. service_manager.hpp carries
// them out through the Windows service manager.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/service_identity.hpp"

namespace kolvo {

enum class ServiceCommand { kInstall, kUninstall, kStart, kStop, kStatus };

// The one argument: "install", "uninstall", "start", "stop" or "status"
// (letter case ignored); nothing else.
std::optional<ServiceCommand> parseServiceCommand(const std::vector<std::string>& arguments);

// What was asked for: a command, on the service of this folder (instance
// "") or on a named instance.
struct ServiceRequest {
    ServiceCommand command = ServiceCommand::kStatus;
    std::string instance;
    std::string folder;  // install NAME FOLDER: FOLDER as given; "" otherwise
    bool operator==(const ServiceRequest&) const = default;
};

// Why the arguments were not taken: they fit no form (the usage is shown), or
// the instance's name is refused (instanceNameFault).
struct ServiceArgumentError {
    InstanceNameFault nameFault = InstanceNameFault::kNone;  // kNone: no form fits
    std::string name;
    bool operator==(const ServiceArgumentError&) const = default;
};

// The arguments, in one of the forms
//   COMMAND                 the service of this folder, as parseServiceCommand
//   install NAME FOLDER     the instance NAME, working in FOLDER
//   COMMAND NAME            uninstall, start, stop or status of the instance NAME
// The command's word in any letter case; the name as written.
std::variant<ServiceRequest, ServiceArgumentError> parseServiceRequest(
    const std::vector<std::string>& arguments);

// Shown for no argument or a wrong one.
std::string serviceUsage();

// The text for arguments that were not taken: serviceUsage() when no form
// fits, else (the name shown with the quoting of common/quote.hpp)
//   "kolvo-service: \"<name>\" cannot name an instance: use 1 to 32 letters
//    (a-z, A-Z), digits, \"-\" and \"_\", beginning with a letter or a digit."
std::string argumentFailureMessage(const ServiceArgumentError& error);

enum class SetupFailure {
    kNotAdministrator,   // the service manager or the registry refused (access denied)
    kAlreadyInstalled,   // install: a service of that name exists
    kMarkedForDeletion,  // removed, but some program still holds it open
    kNotInstalled,       // uninstall, start, stop, status: no such service
    kProgramMissing,     // install: no kolvo.exe beside kolvo-service.exe
    kConfigMissing,      // install: no config.yaml beside kolvo-service.exe
    kFolderExpands,      // install: a folder whose name the service manager would expand
    kFolderTaken,        // install, start: another service runs in the folder
    kDidNotStart,        // start: the service stopped again or did not report running in time
    kDidNotStop,         // stop, uninstall: still running after the wait
    kSystem,             // anything else: the system's own message
};

struct SetupError {
    SetupFailure kind = SetupFailure::kSystem;
    // kSystem: the step that failed and the system's message ("CreateService: ...");
    // kAlreadyInstalled: the program the service runs; kDidNotStart: why;
    // kProgramMissing, kConfigMissing, kFolderExpands: the folder;
    // kFolderTaken: the service that runs there (folderHolder).
    std::string detail;
    // kDidNotStart: the service ended before it could write kolvo.log (its
    // exit code told the cause): its events are named instead of its log.
    bool beforeLog = false;
    bool operator==(const SetupError&) const = default;
};

// The failure a Windows error code stands for: 5 (access denied) is
// kNotAdministrator, 1073 and 1078 kAlreadyInstalled, 1072
// kMarkedForDeletion, 1060 kNotInstalled; any other code kSystem.
SetupFailure failureOfSystemError(std::uint32_t code);

// The folder check before installing: kolvo.exe first, then config.yaml.
// `has` tells whether a file of that name lies in the folder.
std::optional<SetupError> checkServiceFolder(std::string_view folder,
                                             const std::function<bool(std::string_view)>& has);
// The same for an instance: kolvo.exe in `programFolder`, config.yaml in the
// instance's `folder`; `has(folder, name)`. The failure names the folder
// that lacks the file. Before that, a folder with a "%" in its name is
// kFolderExpands: the service manager expands "%NAME%" in the service's
// command line, and offers no way to write a "%" that it leaves alone.
std::optional<SetupError> checkInstanceFolders(
    std::string_view programFolder, std::string_view folder,
    const std::function<bool(std::string_view, std::string_view)>& has);

// The text kolvo-service prints for a failure of `command` on `instance`,
// without line end. The texts below are those of the service of this folder;
// for an instance, "Kolvo System" reads "Kolvo System (<instance>)", the
// commands suggested name the instance ("kolvo-service uninstall yard"), and
// kDidNotStart ends "Its log: kolvo.log in the instance's folder.":
//   kNotAdministrator  "kolvo-service: <installing|removing|starting|stopping> the service
//                       needs an administrator: open the command prompt with \"Run as
//                       administrator\" and run the command again."
//   kAlreadyInstalled  "kolvo-service: the service \"Kolvo System\" is already installed,
//                       running <program>. To install it from this folder, run
//                       \"kolvo-service uninstall\" first."
//   kMarkedForDeletion "kolvo-service: the service \"Kolvo System\" is being removed but a
//                       program still holds it open: close the Services window (services.msc)
//                       and run the command again."
//   kNotInstalled      "kolvo-service: the service \"Kolvo System\" is not installed."
//   kProgramMissing    "kolvo-service: there is no kolvo.exe in <folder>: keep kolvo-service.exe
//                       in the folder that holds kolvo.exe and config.yaml." (for an
//                       instance, whose config.yaml is in its own folder: "... that holds
//                       kolvo.exe.")
//   kConfigMissing     "kolvo-service: there is no config.yaml in <folder>: copy
//                       config.example.yaml to config.yaml there and fill it in first."
//   kFolderExpands     "kolvo-service: the service cannot run from <folder>: Windows would
//                       read the \"%\" in its name as the start of a variable. Use a folder
//                       without \"%\" in its name."
//   kFolderTaken       install: "kolvo-service: the service \"Kolvo System\" was not
//                       installed: its folder is taken by the service <detail>, and a folder
//                       runs one Kolvo only. Give it a folder of its own."
//                       otherwise: "kolvo-service: the service did not start: its folder is
//                       taken by the service <detail>, and a folder runs one Kolvo only. Stop
//                       that service first."
//   kDidNotStart       "kolvo-service: the service did not start: <detail>. Its log:
//                       kolvo.log beside kolvo.exe." (detail: "it ended with exit code 1:
//                       <causeInLog>", "it is installed, but ..." after install); with
//                       beforeLog it ends "Its events: Event Viewer, Application log, source
//                       \"Kolvo System\"." instead
//   kDidNotStop        "kolvo-service: the service did not stop: <detail>."
//   kSystem            "kolvo-service: <detail>"
std::string failureMessage(ServiceCommand command, const SetupError& error,
                           std::string_view instance = {});

// Why the service ended at once, from what it wrote to kolvo.log since it was
// started (`written`: a byte-order mark and "\r\n" line ends allowed): its last
// ERROR entry but "Cannot rename the log file", which follows the entry that
// pushed the log past its limit. The folder lock's refusal ("Kolvo is already
// running in this folder" with "Process ID: N") reads
//   "Kolvo is already running in this folder (process N): close it first"
// any other entry its message, and its details as "(Key: value; Key: value)".
// Nothing when no ERROR entry was written.
std::optional<std::string> causeInLog(std::string_view written);

// The process that holds the folder, when the last ERROR entry written (as
// causeInLog reads it) is the folder lock's refusal and names its process.
std::optional<std::uint32_t> lockHolderInLog(std::string_view written);

// The service that holds a folder, for kFolderTaken:
//   "\"Kolvo System (yard)\" (kolvo-yard, process 4711)"
std::string folderHolder(std::string_view displayName, std::string_view serviceName,
                         std::uint32_t processId);

// Why the service ended at once, told by its exit code alone: the codes of a
// start it refused before it could write kolvo.log (common/service_identity.hpp).
// `folder` is the folder the service works in, `folderFault` what
// kolvo-service found when it looked at that folder itself ("" when it found
// nothing wrong):
//   kExitFolderNotEntered          "its folder cannot be entered: <folder>[: <folderFault>]"
//   kExitCommandLineNotUnderstood  "its command line is not understood: install it again
//                                   with kolvo-service"
// Nothing for any other code.
std::optional<std::string> causeOfExitCode(std::uint32_t code, std::string_view folder,
                                           std::string_view folderFault);

// What kolvo-service prints on success. `programFolder` holds kolvo.exe;
// an instance works in `folder`:
//   "kolvo-service: installed the service \"Kolvo System\" (kolvo) for
//    C:\Kolvo\kolvo.exe. It runs now and at every start of Windows; its log is
//    C:\Kolvo\kolvo.log."
//   "kolvo-service: installed the service \"Kolvo System (yard)\" (kolvo-yard)
//    for C:\Kolvo\kolvo.exe, working in D:\Yard. It runs now and at every start
//    of Windows; its log is D:\Yard\kolvo.log."
std::string installedMessage(std::string_view programFolder, std::string_view instance = {},
                             std::string_view folder = {});
std::string uninstalledMessage(std::string_view instance = {});
std::string startedMessage(std::string_view instance = {});
std::string stoppedMessage(double seconds, std::string_view instance = {});

// What the service manager says about the service, for `status`.
struct RecoveryAction {
    bool restart = false;  // false: no action
    std::uint32_t delayMilliseconds = 0;
};
struct ServiceReport {
    std::string state;  // "running", "stopped", "start pending", ...
    std::uint32_t processId = 0;
    bool processEnded = false;  // the manager names a process that is gone
    std::string program;        // the command line the service runs
    std::string startType;      // "automatic", "manual", "disabled", ...
    std::vector<RecoveryAction> recovery;
    std::uint32_t resetSeconds = 0;
    std::string recoveryError;                    // set when the recovery actions could not be read
    std::optional<std::string> eventMessageFile;  // empty: no event source registered
};

// The status text, one "Name: value" line each, "\n" between them; the
// service's and the event source's names those of `instance`.
std::string statusText(const ServiceReport& report, std::string_view instance = {});

}  // namespace kolvo

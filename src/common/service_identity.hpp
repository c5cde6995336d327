// How kolvo is known to the Windows service manager and event log. kolvo.exe
// (running as the service) and kolvo-service.exe (installing it) both use these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo {

// The key name: `sc query kolvo`, `net stop kolvo`.
inline constexpr std::string_view kServiceName = "kolvo";
// What services.msc lists.
inline constexpr std::string_view kServiceDisplayName = "Kolvo System";
inline constexpr std::string_view kServiceDescription =
    "Sounds the networked horn on the weekly timetable in config.yaml, in the folder of "
    "kolvo.exe. Log: kolvo.log in that folder.";
// The event log source in the Application log, registered at install:
// eventSourceOf below.
// The one entry of kolvo.exe's message table: "%1", the whole log line.
inline constexpr std::uint32_t kEventLineMessageId = 1;

inline constexpr std::string_view kProgramFileName = "kolvo.exe";
inline constexpr std::string_view kServiceLogFileName = "kolvo.log";

// Named instances: several timetables on one machine, each its own service
// running kolvo.exe in a folder of its own (kolvo-service install NAME FOLDER).
// The instance "" is the service above, in the folder of kolvo.exe.

// A name is 1 to kInstanceNameMaxLength ASCII letters, digits, '-' and '_',
// the first a letter or digit: it becomes part of a service name, a registry
// key and a command line, where these need no quoting.
inline constexpr std::size_t kInstanceNameMaxLength = 32;
enum class InstanceNameFault { kNone, kEmpty, kTooLong, kCharacter };
InstanceNameFault instanceNameFault(std::string_view name);

// "kolvo", "kolvo-yard".
std::string serviceNameOf(std::string_view instance);
// "Kolvo System", "Kolvo System (yard)".
std::string serviceDisplayNameOf(std::string_view instance);
// kServiceDescription; for an instance the same with its folder named:
// "Sounds the networked horn on the weekly timetable in config.yaml, in
// D:\Yard. Log: kolvo.log in that folder."
std::string serviceDescriptionOf(std::string_view instance, std::string_view folder);
// Each instance has an event source of its own, named as it is displayed:
// its entries can be told apart in the Event Viewer, and removing one
// instance removes its source without a count of who else uses it.
std::string eventSourceOf(std::string_view instance);
std::string eventSourceKeyOf(std::string_view instance);

// How the service manager starts kolvo.exe: without arguments for the
// service of kolvo.exe's folder; for an instance with
//   --instance NAME --folder FOLDER
// These are the service's own: the console program reads no arguments.
struct ServiceStart {
    std::string instance;  // "" for the service of kolvo.exe's folder
    std::string folder;    // the instance's folder (config.yaml, kolvo.log); "" without
    bool operator==(const ServiceStart&) const = default;
};

// The arguments after the program's name, as the manager hands them over;
// nothing when they are neither of the two forms above or name an instance
// that instanceNameFault refuses or an empty folder.
std::optional<ServiceStart> serviceStartOf(const std::vector<std::string>& arguments);

// The service's command line (its binary path): `program` in double quotes,
// then the instance's arguments, the folder in double quotes with the
// backslashes before its closing quote doubled, so that the Windows rules of
// reading a command line give it back as it was:
//   "C:\Kolvo\kolvo.exe" --instance yard --folder "D:\Yard"
std::string serviceCommandLine(std::string_view program, const ServiceStart& start);

// The exit codes of a start the service refuses before it can write kolvo.log
// (beside kolvo.exe's own 1 and 2): the cause is in the event log, and
// kolvo-service tells it from the code.
inline constexpr int kExitCommandLineNotUnderstood = 3;
inline constexpr int kExitFolderNotEntered = 4;

// Recovery: restarted this long after a failure, this many times, the count
// starting afresh after a day without failure.
inline constexpr std::uint32_t kRestartDelayMilliseconds = 10'000;
inline constexpr int kRestartsInARow = 3;
inline constexpr std::uint32_t kFailureCountResetSeconds = 24 * 60 * 60;

}  // namespace kolvo

// How kolvo is known to the Windows service manager and event log. kolvo.exe
// (running as the service) and kolvo-service.exe (installing it) both use these.
#pragma once

#include <cstdint>
#include <string_view>

namespace kolvo {

// The key name: `sc query kolvo`, `net stop kolvo`.
inline constexpr std::string_view kServiceName = "kolvo";
// What services.msc lists.
inline constexpr std::string_view kServiceDisplayName = "Kolvo System";
inline constexpr std::string_view kServiceDescription =
    "Sounds the networked horn on the weekly timetable in config.yaml, in the folder of "
    "kolvo.exe. Log: kolvo.log in that folder.";
// The event log source in the Application log, registered at install.
inline constexpr std::string_view kEventSource = "Kolvo System";
inline constexpr std::string_view kEventSourceKey =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Kolvo System";
// The one entry of kolvo.exe's message table: "%1", the whole log line.
inline constexpr std::uint32_t kEventLineMessageId = 1;

inline constexpr std::string_view kProgramFileName = "kolvo.exe";
inline constexpr std::string_view kServiceLogFileName = "kolvo.log";

// Recovery: restarted this long after a failure, this many times, the count
// starting afresh after a day without failure.
inline constexpr std::uint32_t kRestartDelayMilliseconds = 10'000;
inline constexpr int kRestartsInARow = 3;
inline constexpr std::uint32_t kFailureCountResetSeconds = 24 * 60 * 60;

}  // namespace kolvo

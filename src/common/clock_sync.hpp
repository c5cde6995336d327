// Whether the machine's clock is kept by a time server, as the system itself
// tells it: on Linux the kernel's synchronization status (adjtimex), on
// Windows the Windows Time service's state and its configured source. A
// reading never blocks on the network and needs no administrator rights.
#pragma once

#include <functional>
#include <string>

namespace kolvo {

struct ClockSync {
    enum class State {
        kSynchronized,     // a time server keeps the clock
        kNotSynchronized,  // nothing keeps it: it drifts
        kUnknown,          // the system did not say
    };
    State state = State::kUnknown;
    // The configured time source when the system names one ("time.windows.com,0x9");
    // empty otherwise.
    std::string source;
    // What the system said, for people: "the kernel reports the clock
    // unsynchronized", "the Windows Time service is stopped", ...
    std::string detail;
    // For kNotSynchronized: how to have a time server keep it on this system.
    std::string whatToDo;

    bool operator==(const ClockSync&) const = default;
};

// Reads the status; the program's is machineClockSync, tests give their own.
using ClockSyncReader = std::function<ClockSync()>;

// The machine's status now. On Linux: kNotSynchronized when adjtimex reports
// TIME_ERROR or STA_UNSYNC, kUnknown when the call fails. On Windows:
// kSynchronized when the W32Time service runs with a source (Type other than
// NoSync), kNotSynchronized when it is stopped, disabled, missing or set to
// NoSync, kUnknown when the service manager cannot be asked.
ClockSync machineClockSync();

}  // namespace kolvo

/*
 * Judges the clock by asking the service manager for the state of W32Time first, then reading the
 * service's settings from the registry only when it exists. The helpers report failure in their
 * return values, and machineClockSync returns at the first case that fits. The verdict rests on
 * service state and configuration; no time server is contacted.
 */
#include <windows.h>

#include <string>

#include "common/clock_sync.hpp"
#include "common/utf16_win32.hpp"

namespace kolvo {
namespace {

constexpr const wchar_t* kTimeService = L"W32Time";
constexpr const char* kTurnOn =
    "start the Windows Time service and give it a time server: w32tm /config "
    "/syncfromflags:manual /manualpeerlist:pool.ntp.org /update, then w32tm /resync";
constexpr const wchar_t* kParameters = L"SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters";

// A text value of the service's parameters; empty when it is not there.
std::string parameter(const wchar_t* name) {
    wchar_t value[512] = {};
    DWORD size = sizeof value;
    // RegGetValueW ends the string with a null, so the buffer converts as it stands; a value that
    // does not fit in 512 wide characters fails and comes back empty.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kParameters, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return utf8FromUtf16(value);
}

// The service's current state (SERVICE_RUNNING, ...); 0 when it is not
// installed; -1 when the service manager could not be asked.
long serviceState() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
        return -1;
    }
    // 0 is none of the SERVICE_ states, and it stays only when the open fails with
    // ERROR_SERVICE_DOES_NOT_EXIST; another failure, such as denied access, becomes -1.
    long state = 0;
    if (SC_HANDLE service = OpenServiceW(manager, kTimeService, SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS status{};
        state =
            QueryServiceStatus(service, &status) ? static_cast<long>(status.dwCurrentState) : -1;
        CloseServiceHandle(service);
    } else if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) {
        state = -1;
    }
    CloseServiceHandle(manager);
    return state;
}

}  // namespace

ClockSync machineClockSync() {
    const long state = serviceState();
    if (state == -1) {
        return {ClockSync::State::kUnknown, "", "the Windows Time service could not be asked", ""};
    }
    if (state == 0) {
        return {ClockSync::State::kNotSynchronized, "", "the Windows Time service is not installed",
                kTurnOn};
    }
    const std::string type = parameter(L"Type");
    const std::string source = type == "NT5DS" ? "the domain's hierarchy" : parameter(L"NtpServer");
    // Tested before the running state: a running service set to NoSync would otherwise pass as
    // synchronized.
    if (type == "NoSync") {
        return {ClockSync::State::kNotSynchronized, source,
                "the Windows Time service is set not to synchronize (Type NoSync)", kTurnOn};
    }
    if (state != SERVICE_RUNNING) {
        return {ClockSync::State::kNotSynchronized, source,
                "the Windows Time service is not running", kTurnOn};
    }
    return {ClockSync::State::kSynchronized, source,
            "the Windows Time service runs (Type " + type + ")", ""};
}

}  // namespace kolvo

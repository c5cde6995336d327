#include "app/windows_service.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include "app/hosting/event_log_win32.hpp"
#include "app/hosting/service_log.hpp"
#include "app/loop/service_hooks.hpp"
#include "app/program.hpp"
#include "common/command_line.hpp"
#include "common/program_folder_win32.hpp"
#include "common/request_time_limit.hpp"
#include "common/service_identity.hpp"
#include "common/utf16_win32.hpp"
#include "config/windows_error.hpp"
#include "console/console_logger.hpp"
#include "console/log_file.hpp"

namespace kolvo {
namespace {

// What the manager is told to wait: reading config.yaml; the end of a stop,
// the horn request under way included.
constexpr DWORD kStartWaitHint = 30'000;
constexpr DWORD kStopWaitHint =
    std::chrono::duration_cast<std::chrono::milliseconds>(kStopTimeLimit).count();

// The service's side of the manager's conversation: its state, and the stop
// and reload requests the loop asks for. Controls arrive on the dispatcher's
// thread, the loop asks on the service's.
class ServiceRun final : public ServiceHooks {
  public:
    void attach(SERVICE_STATUS_HANDLE handle) {
        const std::lock_guard hold(lock_);
        handle_ = handle;
    }

    void report(DWORD state, DWORD waitHint = 0, int exitCode = 0) {
        const std::lock_guard hold(lock_);
        if (handle_ == nullptr || state_ == SERVICE_STOPPED) {
            return;
        }
        state_ = state;
        SERVICE_STATUS status{};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted =
            state == SERVICE_RUNNING
                ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PARAMCHANGE
                : 0;
        status.dwWin32ExitCode = exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
        status.dwServiceSpecificExitCode = static_cast<DWORD>(exitCode);
        const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
        status.dwCheckPoint = pending ? ++checkPoint_ : 0;
        status.dwWaitHint = waitHint;
        SetServiceStatus(handle_, &status);
    }

    DWORD control(DWORD code) {
        switch (code) {
            case SERVICE_CONTROL_STOP:
            case SERVICE_CONTROL_SHUTDOWN:
                stop_ = true;
                report(SERVICE_STOP_PENDING, kStopWaitHint);
                return NO_ERROR;
            case SERVICE_CONTROL_PARAMCHANGE:
                reload_ = true;
                return NO_ERROR;
            case SERVICE_CONTROL_INTERROGATE:
                return NO_ERROR;
            default:
                return ERROR_CALL_NOT_IMPLEMENTED;
        }
    }

    void ready(std::string_view) override { report(SERVICE_RUNNING); }
    bool stopRequested() override { return stop_; }
    bool takeReloadRequest() override { return reload_.exchange(false); }

  private:
    std::mutex lock_;
    SERVICE_STATUS_HANDLE handle_ = nullptr;
    DWORD state_ = SERVICE_START_PENDING;
    DWORD checkPoint_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reload_{false};
};

DWORD WINAPI onControl(DWORD code, DWORD, LPVOID, LPVOID context) {
    return static_cast<ServiceRun*>(context)->control(code);
}

// The service's arguments as the manager handed them over, one text.
std::string argumentsText() {
    std::string text;
    for (const std::string& argument : commandLineArguments(0, nullptr)) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return text;
}

// Ends a start that cannot go on: the cause to the event log (there is no
// folder to write kolvo.log in), and the service stopped with an exit code
// that tells kolvo-service the cause.
void refuseStart(ServiceRun& run, const EventLog& events, const std::string& cause, int exitCode) {
    events.report(true, cause);
    run.report(SERVICE_STOPPED, 0, exitCode);
}

void WINAPI serviceMain(DWORD, LPWSTR*) {
    ServiceRun run;
    // Which service this is: the one of kolvo.exe's folder, or an instance
    // with its folder (common/service_identity.hpp).
    const std::optional<ServiceStart> start = serviceStartOf(commandLineArguments(0, nullptr));
    const std::string instance = start ? start->instance : std::string();
    const std::wstring name = utf16FromUtf8(serviceNameOf(instance));
    SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(name.c_str(), onControl, &run);
    if (handle == nullptr) {
        return;
    }
    run.attach(handle);
    run.report(SERVICE_START_PENDING, kStartWaitHint);
    const EventLog events(eventSourceOf(instance));
    if (!start) {
        refuseStart(run, events, commandLineRefusal(argumentsText()),
                    kExitCommandLineNotUnderstood);
        return;
    }
    // The manager starts services in the system folder; config.yaml lies
    // beside kolvo.exe, or in the instance's folder.
    const std::wstring folder =
        start->folder.empty() ? programFolder() : utf16FromUtf8(start->folder);
    if (!SetCurrentDirectoryW(folder.c_str())) {
        refuseStart(
            run, events,
            folderRefusal(utf8FromUtf16(folder), windowsErrorText(GetLastError()), instance),
            kExitFolderNotEntered);
        return;
    }
    RotatingLogFile file(folder + L"\\" + utf16FromUtf8(kServiceLogFileName),
                         rotateBytesFrom(std::getenv(kRotateBytesVariable)));
    LoggerSettings settings = programLoggerSettings();
    ServiceLogSink sink(
        file,
        [&events](LineLevel level, std::string_view text) {
            events.report(level == LineLevel::kError, text);
        },
        settings);
    settings.sink = &sink;
    const ConsoleLogger log(settings);
    int exitCode = 1;
    try {
        exitCode = runProgram(log, run);
    } catch (const std::exception& fault) {
        // No console to show it on: the log file and the event log hear of it.
        log.error(std::string("Kolvo system stopped by a fault: ") + fault.what());
    }
    run.report(SERVICE_STOPPED, 0, exitCode);
}

// The process that started this one, by its program file name ("services.exe").
std::wstring parentProgram() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return {};
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    std::wstring name;
    const DWORD self = GetCurrentProcessId();
    for (int round = 0; round < 2; ++round) {
        for (BOOL more = Process32FirstW(snapshot, &entry); more;
             more = Process32NextW(snapshot, &entry)) {
            if (round == 0 && entry.th32ProcessID == self) {
                parent = entry.th32ParentProcessID;
                break;
            }
            if (round == 1 && entry.th32ProcessID == parent) {
                name = entry.szExeFile;
                break;
            }
        }
    }
    CloseHandle(snapshot);
    return name;
}

}  // namespace

std::optional<int> runAsServiceWhenStartedByManager() {
    // The dispatcher is asked only in a process the service manager started:
    // elsewhere it may first wait for the manager's pipe (under Wine for 10 s
    // whenever another service holds it), and the console program would start late.
    if (CompareStringOrdinal(parentProgram().c_str(), -1, L"services.exe", -1, TRUE) !=
        CSTR_EQUAL) {
        return std::nullopt;
    }
    // A service of its own process: the manager starts serviceMain whatever
    // name is given here.
    std::wstring name = utf16FromUtf8(kServiceName);
    const SERVICE_TABLE_ENTRYW table[] = {{name.data(), serviceMain}, {nullptr, nullptr}};
    // Fails at once with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT in a process
    // the manager did not start: the console program.
    if (!StartServiceCtrlDispatcherW(table)) {
        return std::nullopt;
    }
    return 0;
}

}  // namespace kolvo

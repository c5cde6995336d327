/*
 * Carries out one service command through the Windows service manager and gives back either the
 * text to show or a SetupError. runServiceCommand picks the command: install creates, configures,
 * registers and starts a service, while the others open an existing one through onService with the
 * rights they need. Starting and stopping share waitWhile, which polls the state until it settles
 * or time runs out. A start that ends early is explained from the service's exit code and from
 * what its log gained, so the log's size has to be taken before the start.
 */
#include "service/service_manager_win32.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "common/request_time_limit.hpp"
#include "common/service_identity.hpp"
#include "common/utf16_win32.hpp"
#include "config/windows_error.hpp"

namespace kolvo {
namespace {

using Outcome = std::variant<std::string, SetupError>;
using Clock = std::chrono::steady_clock;

// Longer than the service's own stop may take (the horn request under way
// included), with room for the manager to note the new state.
constexpr auto kStateWait = kStopTimeLimit + std::chrono::seconds(20);
// A state reached 350 ms into a wait is seen at the poll near 400 ms, so a command lags the
// service by about one interval at most.
constexpr auto kPoll = std::chrono::milliseconds(100);

// Owns one service manager handle and closes it on each way out of a scope. Copying is deleted
// because two owners would close the same handle twice. A null handle means that the open failed,
// and the caller then reads GetLastError before it does anything else.
class ServiceHandle {
  public:
    explicit ServiceHandle(SC_HANDLE handle = nullptr) : handle_(handle) {}
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle() {
        if (handle_ != nullptr) {
            CloseServiceHandle(handle_);
        }
    }
    SC_HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    SC_HANDLE handle_;
};

std::wstring wide(std::string_view text) {
    return utf16FromUtf8(text);
}

// A code that failureOfSystemError gives a kind of its own is returned as that kind without
// detail. The rest stay kSystem and carry the step and the Windows text. Callers branch on the
// kind, as uninstall does for kNotInstalled.
SetupError systemError(std::string_view step, DWORD code) {
    const SetupFailure kind = failureOfSystemError(code);
    if (kind != SetupFailure::kSystem) {
        return {kind, {}};
    }
    return {kind, std::string(step) + ": " + windowsErrorText(code)};
}

// To be called straight after the step that failed, since a further system call may replace the
// thread's last error.
SetupError lastError(std::string_view step) {
    return systemError(step, GetLastError());
}

// A folder of that name does not count as the file, and a path whose attributes cannot be read
// counts as absent.
bool fileIn(const std::wstring& folder, std::string_view name) {
    const DWORD attributes = GetFileAttributesW((folder + L"\\" + wide(name)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string stateName(DWORD state) {
    switch (state) {
        case SERVICE_STOPPED:
            return "stopped";
        case SERVICE_START_PENDING:
            return "start pending";
        case SERVICE_STOP_PENDING:
            return "stop pending";
        case SERVICE_RUNNING:
            return "running";
        case SERVICE_CONTINUE_PENDING:
            return "continue pending";
        case SERVICE_PAUSE_PENDING:
            return "pause pending";
        case SERVICE_PAUSED:
            return "paused";
        default:
            return "state " + std::to_string(state);
    }
}

std::string startTypeName(DWORD type) {
    switch (type) {
        case SERVICE_AUTO_START:
            return "automatic";
        case SERVICE_DEMAND_START:
            return "manual";
        case SERVICE_DISABLED:
            return "disabled";
        default:
            return "type " + std::to_string(type);
    }
}

// Opens the service of `instance` with `access` and gives what `work` makes of it.
template <class Work>
Outcome onService(std::string_view instance, DWORD access, const Work& work) {
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        return lastError("OpenSCManager");
    }
    const ServiceHandle service(
        OpenServiceW(manager.get(), wide(serviceNameOf(instance)).c_str(), access));
    if (!service) {
        return lastError("OpenService");
    }
    // Both handles close when this returns, so `work` must finish with the service here and not
    // keep its handle.
    return work(service.get());
}

std::variant<SERVICE_STATUS_PROCESS, SetupError> queryStatus(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    // This form of the query is used because it also gives the process id, which hasEnded and the
    // status report need.
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                              sizeof status, &needed)) {
        return lastError("QueryServiceStatusEx");
    }
    return status;
}

// Waits while the service is in `pending`; gives the state it reached.
std::variant<DWORD, SetupError> waitWhile(SC_HANDLE service, DWORD pending, DWORD goal) {
    // A steady clock, so that setting the system time during the wait neither shortens nor
    // stretches it.
    const auto deadline = Clock::now() + kStateWait;
    for (;;) {
        auto status = queryStatus(service);
        if (auto* error = std::get_if<SetupError>(&status)) {
            return *error;
        }
        const DWORD state = std::get<SERVICE_STATUS_PROCESS>(status).dwCurrentState;
        // A settled state other than the goal ends the wait too: a service that goes from start
        // pending to stopped is not waited for until the deadline. Both pending states keep the
        // loop going whichever one was asked for, since a service that fails while starting may
        // pass through stop pending. Past the deadline the state of the moment is returned, not an
        // error, so callers must compare it with their goal.
        if (state == goal ||
            (state != pending && state != SERVICE_START_PENDING && state != SERVICE_STOP_PENDING) ||
            Clock::now() > deadline) {
            return state;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

// Whether the process the service manager names is gone (Wine's manager
// keeps a killed service "running" with its old process id).
bool hasEnded(DWORD processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    // OpenProcess answers ERROR_INVALID_PARAMETER when no process has the id. Another failure,
    // such as denied access, proves nothing about the process, so it is then taken to be still
    // there.
    if (process == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    }
    // A process object can outlive its process while someone holds a handle to it, so opening it
    // does not show that the process runs. The object is signalled once the process has ended, and
    // the timeout of 0 asks without waiting.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// How the service ended: the text, and the service's own exit code when it gave one.
struct Ending {
    std::string text;
    std::optional<DWORD> exitCode;
};

// ERROR_SERVICE_SPECIFIC_ERROR says that the service's own code is in the other field, and only
// that code is handed on for causeOfExitCode. An own code of 3 gives "it ended with exit code 3"
// and the number 3; a Windows error gives its text and no number; with NO_ERROR only the state is
// left to tell, such as "it is stopped".
Ending endingOf(SC_HANDLE service) {
    auto status = queryStatus(service);
    if (const auto* s = std::get_if<SERVICE_STATUS_PROCESS>(&status)) {
        if (s->dwWin32ExitCode != NO_ERROR && s->dwWin32ExitCode != ERROR_SERVICE_SPECIFIC_ERROR) {
            return {"it ended with " + windowsErrorText(s->dwWin32ExitCode), std::nullopt};
        }
        if (s->dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR) {
            return {"it ended with exit code " + std::to_string(s->dwServiceSpecificExitCode),
                    s->dwServiceSpecificExitCode};
        }
        return {"it is " + stateName(s->dwCurrentState), std::nullopt};
    }
    return {"its state cannot be read", std::nullopt};
}

// What is wrong with a folder as this program sees it: "" when it is one.
std::string folderFault(const std::filesystem::path& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return windowsErrorText(GetLastError());
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "" : "it is not a folder";
}

// The running service whose process is `processId`, as folderHolder names it.
std::optional<std::string> serviceOfProcess(DWORD processId) {
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager) {
        return std::nullopt;
    }
    std::vector<BYTE> buffer;
    DWORD needed = 0;
    DWORD count = 0;
    DWORD resume = 0;
    for (;;) {
        // The first call has an empty buffer and so normally fails with ERROR_MORE_DATA, leaving
        // in `needed` the bytes that the remaining entries take. `resume` carries the position
        // from call to call, so each round gives entries not yet seen, and those that fit are
        // searched before the buffer grows.
        const BOOL done = EnumServicesStatusExW(
            manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, buffer.data(),
            static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr);
        if (!done && GetLastError() != ERROR_MORE_DATA) {
            return std::nullopt;
        }
        const auto* services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            if (services[i].ServiceStatusProcess.dwProcessId == processId) {
                return folderHolder(utf8FromUtf16(services[i].lpDisplayName),
                                    utf8FromUtf16(services[i].lpServiceName), processId);
            }
        }
        if (done) {
            return std::nullopt;
        }
        // The extra 1024 bytes leave room for services that start between two calls. The buffer
        // never shrinks: with 4096 bytes held and 600 needed it becomes 5120.
        buffer.resize(std::max<std::size_t>(buffer.size(), needed) + 1024);
    }
}

// The bytes the service's log gained after `from`; all of it when it is now
// shorter (it was moved aside meanwhile).
std::string writtenSince(const std::filesystem::path& log, std::uintmax_t from) {
    // With `from` at 500, a log of 740 bytes gives its last 240 and a log of 90 bytes gives all
    // 90. A log that is missing gives an empty text, as there is nothing to read.
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(log, ignored);
    if (ignored || size < from) {
        from = 0;
    }
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cause of a start that ended at once: the service that holds the folder
// when the lock's refusal names one; else the exit code, and the cause that
// the service wrote to its log since it started (`written`) or, when it ended
// before it could write there, the one its exit code stands for.
SetupError whyItEnded(SC_HANDLE service, const std::filesystem::path& log,
                      const std::string& written) {
    // The process id in the log helps only while a running service has it. When serviceOfProcess
    // finds none, the failure is told like any other, from the exit code and the log.
    if (const std::optional<std::uint32_t> holder = lockHolderInLog(written)) {
        if (std::optional<std::string> other = serviceOfProcess(*holder)) {
            return SetupError{SetupFailure::kFolderTaken, std::move(*other)};
        }
    }
    const Ending ending = endingOf(service);
    SetupError failed{SetupFailure::kDidNotStart, ending.text};
    // The log comes first because it holds the service's own words. The exit code is looked up
    // only when the log names no cause and the service gave a code of its own; a plain Windows
    // error is already spelled out in the ending's text.
    if (const std::optional<std::string> cause = causeInLog(written)) {
        failed.detail += ": " + *cause;
    } else if (ending.exitCode) {
        const std::filesystem::path folder = log.parent_path();
        if (std::optional<std::string> told = causeOfExitCode(
                *ending.exitCode, utf8FromUtf16(folder.wstring()), folderFault(folder))) {
            failed.detail += ": " + *told;
            // Set only when the cause came from the exit code instead of the log.
            failed.beforeLog = true;
        }
    }
    return failed;
}

// Starts the service and waits until it runs. When it ends instead, the
// failure names its cause (whyItEnded).
std::optional<SetupError> startAndWait(SC_HANDLE service, const std::filesystem::path& log) {
    // The size before the start marks where this run's lines begin. Taken after the start, it
    // could skip the very lines that name the cause, and without it an old cause could be taken
    // for the new one. A log that does not exist yet counts as 0 bytes, so all of it belongs to
    // this start.
    std::error_code ignored;
    const std::uintmax_t logSize = std::filesystem::file_size(log, ignored);
    const std::uintmax_t before = ignored ? 0 : logSize;
    // A service that already runs is no failure: the wait below finds it running at once, so
    // starting twice succeeds both times.
    if (!StartServiceW(service, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
        const DWORD code = GetLastError();
        // A code with a kind of its own keeps that kind. The rest become kDidNotStart with the
        // Windows text.
        if (failureOfSystemError(code) != SetupFailure::kSystem) {
            return systemError("StartService", code);
        }
        return SetupError{SetupFailure::kDidNotStart, windowsErrorText(code)};
    }
    auto reached = waitWhile(service, SERVICE_START_PENDING, SERVICE_RUNNING);
    if (auto* error = std::get_if<SetupError>(&reached)) {
        return *error;
    }
    if (std::get<DWORD>(reached) == SERVICE_RUNNING) {
        // The manager's word is checked against the process itself. When the status cannot be read
        // or names process 0, there is nothing to check and the start counts as done.
        auto status = queryStatus(service);
        if (const auto* s = std::get_if<SERVICE_STATUS_PROCESS>(&status);
            s != nullptr && s->dwProcessId != 0 && hasEnded(s->dwProcessId)) {
            return SetupError{SetupFailure::kDidNotStart,
                              "the service manager still names process " +
                                  std::to_string(s->dwProcessId) + ", which has ended"};
        }
    }
    if (std::get<DWORD>(reached) != SERVICE_RUNNING) {
        // A wait that ran out comes here too, so the service may still be start pending; endingOf
        // then names that state when no exit code is set.
        return whyItEnded(service, log, writtenSince(log, before));
    }
    return std::nullopt;
}

// Stops the service when it runs; gives the seconds it took.
std::variant<double, SetupError> stopAndWait(SC_HANDLE service) {
    const auto began = Clock::now();
    SERVICE_STATUS status{};
    // A service that is not active is already where the caller wants it: the wait sees it stopped
    // at the first look, and the time given back is close to zero. Another refusal is returned at
    // once, without waiting.
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        const DWORD code = GetLastError();
        if (code != ERROR_SERVICE_NOT_ACTIVE) {
            return systemError("ControlService", code);
        }
    }
    auto reached = waitWhile(service, SERVICE_STOP_PENDING, SERVICE_STOPPED);
    if (auto* error = std::get_if<SetupError>(&reached)) {
        return *error;
    }
    if (std::get<DWORD>(reached) != SERVICE_STOPPED) {
        return SetupError{SetupFailure::kDidNotStop,
                          "still " + stateName(std::get<DWORD>(reached)) + " after " +
                              std::to_string(kStateWait.count()) + " s"};
    }
    return std::chrono::duration<double>(Clock::now() - began).count();
}

}  // namespace

// Applies the description, the restarts and the rule for exit codes in that order, and stops at
// the first one refused. The system call comes in as `change`, so these steps need no service
// handle of their own. When `change` returns false, its cause must still be in GetLastError, which
// is read here.
std::optional<SetupError> configureService(std::string_view about,
                                           const ChangeServiceConfig2Call& change) {
    // SERVICE_DESCRIPTIONW takes a pointer to writable, null-terminated text, which a string_view
    // cannot give. The string has to live until `change` returns.
    std::wstring description = wide(about);
    SERVICE_DESCRIPTIONW text{description.data()};
    if (!change(SERVICE_CONFIG_DESCRIPTION, &text)) {
        return lastError("ChangeServiceConfig2 (description)");
    }
    // Each entry is the same restart after the same delay. `recovery` only points into this
    // vector, which must therefore outlive the call.
    std::vector<SC_ACTION> actions(kRestartsInARow,
                                   SC_ACTION{SC_ACTION_RESTART, kRestartDelayMilliseconds});
    SERVICE_FAILURE_ACTIONSW recovery{};
    recovery.dwResetPeriod = kFailureCountResetSeconds;
    recovery.cActions = static_cast<DWORD>(actions.size());
    recovery.lpsaActions = actions.data();
    if (!change(SERVICE_CONFIG_FAILURE_ACTIONS, &recovery)) {
        return lastError("ChangeServiceConfig2 (recovery actions)");
    }
    // Without it only a process that ends without reporting SERVICE_STOPPED
    // counts as failed; kolvo.exe reports its faults with an exit code.
    // A service manager that does not know the setting (Wine) answers
    // ERROR_INVALID_LEVEL: the service is installed, restarted after a crash only.
    SERVICE_FAILURE_ACTIONS_FLAG onExitCode{TRUE};
    if (!change(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onExitCode) &&
        GetLastError() != ERROR_INVALID_LEVEL) {
        return lastError("ChangeServiceConfig2 (failure actions flag)");
    }
    return std::nullopt;
}

namespace {

std::optional<SetupError> registerEventSource(std::string_view instance,
                                              const std::wstring& program) {
    HKEY key = nullptr;
    // An existing key is opened and its values are overwritten, so a source left by an earlier
    // installation does not stand in the way.
    LSTATUS code =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(eventSourceKeyOf(instance)).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (code != ERROR_SUCCESS) {
        return systemError("RegCreateKeyEx (event source)", static_cast<DWORD>(code));
    }
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    // The size of a registry string is in bytes and includes the final null: a path of 20
    // characters is written as 21 * 2 = 42 bytes.
    code = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE*>(program.c_str()),
                          static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
    // The second value is tried only after the first succeeded, so `code` keeps the first failure.
    // The key is closed before `code` is examined, which releases it on both outcomes.
    if (code == ERROR_SUCCESS) {
        code = RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&types), sizeof types);
    }
    RegCloseKey(key);
    if (code != ERROR_SUCCESS) {
        return systemError("RegSetValueEx (event source)", static_cast<DWORD>(code));
    }
    return std::nullopt;
}

// A key that is not there counts as removed, so uninstall can call this whether or not a source
// was left behind.
std::optional<SetupError> removeEventSource(std::string_view instance) {
    const LSTATUS code =
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, wide(eventSourceKeyOf(instance)).c_str());
    if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND) {
        return systemError("RegDeleteKey (event source)", static_cast<DWORD>(code));
    }
    return std::nullopt;
}

std::optional<std::string> eventMessageFile(std::string_view instance) {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof value;
    // RRF_NOEXPAND gives the path as it was written, with any %NAME% in it left as it stands. A
    // missing key and a value too long for the buffer both end in nothing.
    const LSTATUS code = RegGetValueW(
        HKEY_LOCAL_MACHINE, wide(eventSourceKeyOf(instance)).c_str(), L"EventMessageFile",
        RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size);
    if (code != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return utf8FromUtf16(value);
}

// The defaults are what remains when the configuration cannot be read. readConfig reports no
// error, so a status can still be shown with these texts in it.
struct ConfigRead {
    std::string program = "a program that cannot be read";
    std::string startType = "unknown";
};

ConfigRead readConfig(SC_HANDLE service) {
    DWORD needed = 0;
    // This call has no buffer and is expected to fail; it only learns the size. The strings lie
    // behind the structure in the same bytes and the structure points to them, so the buffer must
    // be larger than the structure and the texts are copied out before it goes. The added
    // structure size keeps the buffer usable even when `needed` stays 0.
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + sizeof(QUERY_SERVICE_CONFIGW));
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    ConfigRead read;
    if (QueryServiceConfigW(service, config, static_cast<DWORD>(buffer.size()), &needed)) {
        if (config->lpBinaryPathName != nullptr) {
            read.program = utf8FromUtf16(config->lpBinaryPathName);
        }
        read.startType = startTypeName(config->dwStartType);
    }
    return read;
}

// An instance's folder as given, made absolute (from the current folder), without
// a final backslash unless it is a drive's root.
std::wstring fullFolder(const std::string& given) {
    const std::wstring folder = wide(given);
    // Given no buffer, GetFullPathNameW returns the length with the final null; given one that is
    // large enough, the length without it. A second result that is not below the size therefore
    // means that the path did not fit, and the folder is then returned as it was given.
    std::wstring full(GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr) + 1, L'\0');
    const DWORD length =
        GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        return folder;
    }
    full.resize(length);
    // Three characters are a drive's root. `C:\` keeps its backslash, because `C:` alone means the
    // current folder of that drive, while `C:\Horn\` becomes `C:\Horn`.
    while (full.size() > 3 && full.back() == L'\\') {
        full.pop_back();
    }
    return full;
}

// The folders are checked before anything is created. When configuring or registering fails, the
// new service is deleted again; when only the start fails, it stays installed, unless another
// service holds its folder.
Outcome install(const ServiceRequest& request, const std::wstring& programFolder) {
    const std::string& instance = request.instance;
    // Without an instance name the service works in the program's own folder, and the folder in
    // the request is not looked at.
    const std::wstring folder = instance.empty() ? programFolder : fullFolder(request.folder);
    const std::string programText = utf8FromUtf16(programFolder);
    const std::string folderText = utf8FromUtf16(folder);
    const auto has = [](std::string_view in, std::string_view name) {
        return fileIn(wide(in), name);
    };
    if (auto missing = checkInstanceFolders(programText, folderText, has)) {
        return *missing;
    }
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) {
        return lastError("OpenSCManager");
    }
    const std::wstring program = programFolder + L"\\" + wide(kProgramFileName);
    // The unnamed service gets an empty folder here. logOf reads this command line back later and
    // then falls back to the folder of the program.
    const std::wstring commandLine = wide(serviceCommandLine(
        utf8FromUtf16(program), ServiceStart{instance, instance.empty() ? "" : folderText}));
    const std::wstring name = wide(serviceNameOf(instance));
    ServiceHandle service(CreateServiceW(
        manager.get(), name.c_str(), wide(serviceDisplayNameOf(instance)).c_str(),
        SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
        commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) {
        // The error is taken before the existing service is opened, as that call may replace the
        // last error. The detail then shows the command line of the service that already has the
        // name.
        SetupError error = lastError("CreateService");
        if (error.kind == SetupFailure::kAlreadyInstalled) {
            ServiceHandle existing(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
            error.detail = existing ? readConfig(existing.get()).program : "another program";
        }
        return error;
    }
    std::optional<SetupError> failed =
        configureService(serviceDescriptionOf(instance, folderText),
                         [handle = service.get()](std::uint32_t level, void* info) {
                             return ChangeServiceConfig2W(handle, level, info) != FALSE;
                         });
    if (!failed) {
        failed = registerEventSource(instance, program);
    }
    if (failed) {
        // DeleteService only marks the service; it disappears once the last handle to it is
        // closed, which `service` does on return. It has not been started yet, so there is nothing
        // to stop first.
        DeleteService(service.get());
        return *failed;
    }
    if (auto notStarted = startAndWait(service.get(), folder + L"\\" + wide(kServiceLogFileName))) {
        // Another service runs in the folder: this one would never run there.
        if (notStarted->kind == SetupFailure::kFolderTaken) {
            DeleteService(service.get());
            removeEventSource(instance);
            return *notStarted;
        }
        // Tells the user that the service remains, so that it can be started again later or
        // uninstalled, with no need to install it anew.
        notStarted->detail = "it is installed, but " + notStarted->detail;
        return *notStarted;
    }
    return installedMessage(programText, instance, folderText);
}

Outcome removeService(std::string_view instance, SC_HANDLE service) {
    auto stopped = stopAndWait(service);
    // A service whose process is gone cannot take the stop control (Wine's
    // manager keeps such a service "running"): it is removed all the same.
    if (auto* error = std::get_if<SetupError>(&stopped);
        error && error->kind != SetupFailure::kSystem) {
        // A service that did not stop in time ends here and stays installed, instead of being
        // deleted while it still runs.
        return *error;
    }
    if (!DeleteService(service)) {
        return lastError("DeleteService");
    }
    // The event source goes last, so a service that could not be deleted keeps its source.
    if (auto error = removeEventSource(instance)) {
        return *error;
    }
    return uninstalledMessage(instance);
}

Outcome uninstall(std::string_view instance) {
    // The three rights serve DeleteService, ControlService and the status query of the wait.
    Outcome outcome =
        onService(instance, DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS,
                  [instance](SC_HANDLE service) { return removeService(instance, service); });
    // A source left behind by an earlier removal goes too.
    if (const auto* error = std::get_if<SetupError>(&outcome);
        error && error->kind == SetupFailure::kNotInstalled) {
        // Removing a leftover does not change the outcome, which still says that the service is
        // not installed. Only a failed removal replaces it.
        if (auto leftover = removeEventSource(instance)) {
            return *leftover;
        }
    }
    return outcome;
}

// The service's kolvo.log: in the instance's folder its command line names,
// else beside the program it runs.
std::filesystem::path logOf(SC_HANDLE service) {
    int count = 0;
    // Splits the command line by the usual Windows rules, so a quoted path with spaces stays one
    // word. Word 0 is the program; the rest are the arguments that serviceStartOf reads.
    LPWSTR* words = CommandLineToArgvW(wide(readConfig(service).program).c_str(), &count);
    if (words == nullptr) {
        // Without words there is no folder to name, so the bare file name is looked up in the
        // current folder.
        return wide(kServiceLogFileName);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8FromUtf16(words[i]));
    }
    // The words share one block of memory that LocalFree releases, so the program is copied first,
    // as the arguments were above.
    const std::filesystem::path program = count > 0 ? words[0] : L"";
    LocalFree(words);
    const std::optional<ServiceStart> start = serviceStartOf(arguments);
    const std::filesystem::path folder = start && !start->folder.empty()
                                             ? std::filesystem::path(wide(start->folder))
                                             : program.parent_path();
    return folder / wide(kServiceLogFileName);
}

Outcome start(std::string_view instance) {
    // The right to read the configuration is for logOf, which finds the log before the service is
    // started.
    constexpr DWORD access = SERVICE_START | SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG;
    return onService(instance, access, [instance](SC_HANDLE service) -> Outcome {
        if (auto error = startAndWait(service, logOf(service))) {
            return *error;
        }
        return startedMessage(instance);
    });
}

Outcome stop(std::string_view instance) {
    return onService(instance, SERVICE_STOP | SERVICE_QUERY_STATUS,
                     [instance](SC_HANDLE service) -> Outcome {
                         auto stopped = stopAndWait(service);
                         if (auto* error = std::get_if<SetupError>(&stopped)) {
                             return *error;
                         }
                         return stoppedMessage(std::get<double>(stopped), instance);
                     });
}

void readRecovery(SC_HANDLE service, ServiceReport& report) {
    DWORD needed = 0;
    // Asks for the size only, as in readConfig: the list of actions lies behind the structure in
    // the same buffer.
    QueryServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + sizeof(SERVICE_FAILURE_ACTIONSW));
    if (!QueryServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &needed)) {
        // Kept in the report instead of returned, so the rest of the status is shown even when the
        // recovery settings cannot be read.
        report.recoveryError = "QueryServiceConfig2: " + windowsErrorText(GetLastError());
        return;
    }
    const auto* actions = reinterpret_cast<const SERVICE_FAILURE_ACTIONSW*>(buffer.data());
    report.resetSeconds = actions->dwResetPeriod;
    for (DWORD i = 0; i < actions->cActions; ++i) {
        const SC_ACTION& action = actions->lpsaActions[i];
        report.recovery.push_back({action.Type == SC_ACTION_RESTART, action.Delay});
    }
}

// Only the status query can fail the command. The other readings have a substitute each: a default
// text, recoveryError or an absent eventMessageFile.
Outcome describe(std::string_view instance, SC_HANDLE service) {
    auto state = queryStatus(service);
    if (auto* error = std::get_if<SetupError>(&state)) {
        return *error;
    }
    const auto& process = std::get<SERVICE_STATUS_PROCESS>(state);
    ServiceReport report;
    report.state = stateName(process.dwCurrentState);
    report.processId = process.dwProcessId;
    // A stopped service has process id 0; there is then no process to look up, and the flag stays
    // false.
    report.processEnded = process.dwProcessId != 0 && hasEnded(process.dwProcessId);
    const ConfigRead config = readConfig(service);
    report.program = config.program;
    report.startType = config.startType;
    readRecovery(service, report);
    report.eventMessageFile = eventMessageFile(instance);
    return statusText(report, instance);
}

Outcome status(std::string_view instance) {
    return onService(instance, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG,
                     [instance](SC_HANDLE service) { return describe(instance, service); });
}

}  // namespace

Outcome runServiceCommand(const ServiceRequest& request, const std::wstring& programFolder) {
    switch (request.command) {
        case ServiceCommand::kInstall:
            return install(request, programFolder);
        case ServiceCommand::kUninstall:
            return uninstall(request.instance);
        case ServiceCommand::kStart:
            return start(request.instance);
        case ServiceCommand::kStop:
            return stop(request.instance);
        case ServiceCommand::kStatus:
            // Status is also the answer to a value that matches no case, as it only reads and
            // changes nothing.
            break;
    }
    return status(request.instance);
}

}  // namespace kolvo

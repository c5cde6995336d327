/*
 * Lets the program run only when the lock is kHeld; for every other state it logs one error and
 * returns false. mayRun() gathers the details in the order they are shown, the cause or the holder
 * first and the place last, and refusal() picks the headline.
 */
#include "app/lock/instance_guard.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "findings/file_findings.hpp"

namespace kolvo {
namespace {

std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string workingFolder() {
    std::error_code fault;
    const std::filesystem::path folder = std::filesystem::current_path(fault);
    return fault ? "." : pathText(folder);
}

// "Folder", then "File" when the real file does not lie in that folder.
void addPlace(const InstanceLock& lock, std::vector<LogArgument>& arguments) {
    std::error_code fault;
    const std::filesystem::path folder = std::filesystem::current_path(fault);
    arguments.push_back({"Folder", workingFolder()});
    // equivalent() compares the folders themselves, not their spelling, so another path to the
    // same folder adds no "File". With the working directory /srv/a and the real file
    // /etc/kolvo/config.yaml, both entries appear. When a folder cannot be looked up, the result
    // is false and the file is named as well.
    if (!lock.file().empty() &&
        (fault || !std::filesystem::equivalent(folder, lock.file().parent_path(), fault))) {
        arguments.push_back({"File", pathText(lock.file())});
    }
}

// "Process ID" and "Program", when known.
void addHolder(const InstanceLock& lock, std::vector<LogArgument>& arguments) {
    if (lock.holder()) {
        arguments.push_back({"Process ID", std::to_string(*lock.holder())});
    }
    if (!lock.program().empty()) {
        arguments.push_back({"Program", lock.program()});
    }
}

const char* refusal(InstanceLock::State state) {
    switch (state) {
        case InstanceLock::State::kBusy:
            return "Kolvo is already running in this folder";
        case InstanceLock::State::kOtherProgram:
            return "Another program holds Kolvo's lock";
        // Reached for kFailed; mayRun() has already returned for kHeld.
        default:
            return kNoLock;
    }
}

}  // namespace

bool mayRun(const InstanceLock& lock, const ConsoleLogger& log) {
    if (lock.state() == InstanceLock::State::kHeld) {
        return true;
    }
    std::vector<LogArgument> arguments;
    // InstanceLock::fail() clears the holder and the program, so a failed lock has only its cause
    // to tell.
    if (lock.state() == InstanceLock::State::kFailed) {
        arguments.push_back({"Why", lock.cause()});
    } else {
        addHolder(lock, arguments);
    }
    addPlace(lock, arguments);
    log.error(refusal(lock.state()), arguments);
    return false;
}

}  // namespace kolvo

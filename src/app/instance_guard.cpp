/*
 * Turns the lock's state into a yes or no for starting, and logs an error on no. Only kBusy
 * refuses: kHeld and kUnguarded both pass.
 */
#include "app/instance_guard.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kolvo {
namespace {

std::string workingFolder() {
    std::error_code fault;
    const std::filesystem::path folder = std::filesystem::current_path(fault);
    // The error_code overload reports failure here instead of throwing, so the refusal is still
    // logged, with "." as its folder.
    if (fault) {
        return ".";
    }
    const std::u8string text = folder.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

bool mayRun(const InstanceLock& lock, const ConsoleLogger& log) {
    if (lock.state() != InstanceLock::State::kBusy) {
        return true;
    }
    std::vector<LogArgument> arguments;
    if (lock.holder()) {
        arguments.push_back({"Process ID", std::to_string(*lock.holder())});
    }
    arguments.push_back({"Folder", workingFolder()});
    log.error("Kolvo is already running in this folder", arguments);
    return false;
}

}  // namespace kolvo

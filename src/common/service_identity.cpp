#include "common/service_identity.hpp"

namespace kolvo {
namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr std::string_view kInstanceOption = "--instance";
constexpr std::string_view kFolderOption = "--folder";

}  // namespace

InstanceNameFault instanceNameFault(std::string_view name) {
    if (name.empty()) {
        return InstanceNameFault::kEmpty;
    }
    if (name.size() > kInstanceNameMaxLength) {
        return InstanceNameFault::kTooLong;
    }
    if (!isLetterOrDigit(name.front())) {
        return InstanceNameFault::kCharacter;
    }
    for (char c : name) {
        if (!isLetterOrDigit(c) && c != '-' && c != '_') {
            return InstanceNameFault::kCharacter;
        }
    }
    return InstanceNameFault::kNone;
}

std::string serviceNameOf(std::string_view instance) {
    std::string name(kServiceName);
    if (!instance.empty()) {
        name += "-" + std::string(instance);
    }
    return name;
}

std::string serviceDisplayNameOf(std::string_view instance) {
    std::string name(kServiceDisplayName);
    if (!instance.empty()) {
        name += " (" + std::string(instance) + ")";
    }
    return name;
}

std::string serviceDescriptionOf(std::string_view instance, std::string_view folder) {
    if (instance.empty()) {
        return std::string(kServiceDescription);
    }
    return "Sounds the networked horn on the weekly timetable in config.yaml, in " +
           std::string(folder) + ". Log: kolvo.log in that folder.";
}

std::string eventSourceOf(std::string_view instance) {
    return serviceDisplayNameOf(instance);
}

std::string eventSourceKeyOf(std::string_view instance) {
    return "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + eventSourceOf(instance);
}

std::optional<ServiceStart> serviceStartOf(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return ServiceStart{};
    }
    if (arguments.size() != 4 || arguments[0] != kInstanceOption || arguments[2] != kFolderOption ||
        instanceNameFault(arguments[1]) != InstanceNameFault::kNone || arguments[3].empty()) {
        return std::nullopt;
    }
    return ServiceStart{arguments[1], arguments[3]};
}

std::string serviceCommandLine(std::string_view program, const ServiceStart& start) {
    std::string line = "\"" + std::string(program) + "\"";
    if (start.instance.empty()) {
        return line;
    }
    // Backslashes count as escapes only before a double quote: those at the
    // folder's end (D:\) are doubled, so that the closing quote stays one.
    std::string folder = start.folder;
    const std::size_t kept = folder.find_last_not_of('\\');
    const std::size_t trailing =
        kept == std::string::npos ? folder.size() : folder.size() - kept - 1;
    folder.append(trailing, '\\');
    return line + " " + std::string(kInstanceOption) + " " + start.instance + " " +
           std::string(kFolderOption) + " \"" + folder + "\"";
}

}  // namespace kolvo

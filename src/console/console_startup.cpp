#include "console/console_startup.hpp"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "console/console_platform.hpp"
#include "console/console_rules.hpp"
#include "console/standard_output.hpp"

namespace kolvo {
namespace {

std::optional<std::string> readProcVersion() {
    std::ifstream file("/proc/version", std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return contents;
}

const char* onOff(bool value) {
    return value ? "on" : "off";
}

ConsoleDecisions takeDecisions(std::string& debugLines) {
    const EnvironmentReader environment = processEnvironment();
    ConsoleDecisions decisions;
    decisions.colourOn = decideColour(environment);
    debugLines += "COLOR_DEBUG: colour " + std::string(onOff(decisions.colourOn)) +
                  (decisions.colourOn ? " (NO_COLOR unset or empty)\n" : " (NO_COLOR set)\n");

    if (decisions.colourOn) {
        ConsoleFacts facts;
        facts.readProcVersion = readProcVersion;
        facts.windowsVersion = windowsVersionNumbers();
        if (facts.windowsVersion) {
            debugLines += "COLOR_DEBUG: Windows version " +
                          std::to_string(facts.windowsVersion->major) + "." +
                          std::to_string(facts.windowsVersion->minor) + " build " +
                          std::to_string(facts.windowsVersion->build) + "\n";
        }
        const EscapeModeDecision escape = decideEscapeMode(environment, facts);
        if (escape.switchOn) {
            decisions.escapeModeSwitched = switchConsoleEscapeMode();
        }
        debugLines += "COLOR_DEBUG: escape-sequence mode rule " + std::to_string(escape.rule) +
                      ": " +
                      (!escape.switchOn               ? "left as is\n"
                       : decisions.escapeModeSwitched ? "switched on\n"
                                                      : "no console took the mode\n");
    } else {
        debugLines += "COLOR_DEBUG: escape-sequence mode left as is (colour off)\n";
    }

    const std::optional<unsigned> codePage = consoleOutputCodePage();
    decisions.eastAsian = decideEastAsian(environment, codePage);
    const std::string override = environment(kEastAsianWidthVariable);
    debugLines += "COLOR_DEBUG: East Asian width " + std::string(onOff(decisions.eastAsian));
    if (!override.empty()) {
        debugLines += " (" + std::string(kEastAsianWidthVariable) + "=" + override + ")\n";
    } else if (codePage) {
        debugLines += " (output code page " + std::to_string(*codePage) + ")\n";
    } else {
        debugLines += " (no output code page)\n";
    }

    if (environment("COLOR_DEBUG_MODE") != "on") {
        debugLines.clear();
    }
    return decisions;
}

}  // namespace

const ConsoleDecisions& startConsole() {
    static std::once_flag once;
    std::call_once(once, [] {
        TextOutput& output = standardOutput();  // readies standard output first
        std::string debugLines;
        adoptStartUpDecisions(takeDecisions(debugLines));
        if (!debugLines.empty()) {
            output.write(debugLines);
        }
    });
    return startUpDecisions();
}

}  // namespace kolvo

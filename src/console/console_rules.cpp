#include "console/console_rules.hpp"

#include <cstdlib>

namespace kolvo {

EnvironmentReader processEnvironment() {
    return [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::string() : std::string(value);
    };
}

bool decideColour(const EnvironmentReader& environment) {
    return environment("NO_COLOR").empty();
}

EscapeModeDecision decideEscapeMode(const EnvironmentReader& environment,
                                    const ConsoleFacts& facts) {
    // 1. Inside WSL the Windows console is not ours to change.
    if (!environment("WSL_DISTRO_NAME").empty() && facts.readProcVersion) {
        std::optional<std::string> version = facts.readProcVersion();
        if (version && version->find("Microsoft") != std::string::npos) {
            return {false, 1};
        }
    }
    // 2. JetBrains' terminal, unless a screen session sits in between.
    if (environment("TERM") != "screen" &&
        environment("TERMINAL_EMULATOR") == "JetBrains-JediTerm") {
        return {true, 2};
    }
    // 3. Terminals known to handle the sequences themselves.
    const std::string termProgram = environment("TERM_PROGRAM");
    if (!environment("COLORTERM").empty() || !environment("FORCE_COLOR").empty() ||
        termProgram == "Apple_Terminal" || termProgram == "Terminus" || termProgram == "Hyper" ||
        termProgram == "iTerm.app") {
        return {false, 3};
    }
    // 4. ConEmu translates them already.
    if (environment("ConEmuANSI") == "ON") {
        return {false, 4};
    }
    // 5. Consoles before Windows 10 build 10586 know no such mode.
    if (facts.windowsVersion &&
        (facts.windowsVersion->major < 10 || facts.windowsVersion->build < 10586)) {
        return {false, 5};
    }
    return {true, 6};
}

bool decideEastAsian(const EnvironmentReader& environment, std::optional<unsigned> outputCodePage) {
    const std::string override = environment(kEastAsianWidthVariable);
    if (!override.empty()) {
        return override == "1";
    }
    if (!outputCodePage) {
        return false;
    }
    switch (*outputCodePage) {
        case 932:    // Japanese, Shift JIS
        case 936:    // Simplified Chinese, GBK
        case 949:    // Korean
        case 950:    // Traditional Chinese, Big5
        case 51932:  // Japanese, EUC-JP
            return true;
        default:
            return false;
    }
}

}  // namespace kolvo

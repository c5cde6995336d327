// The rules behind the console's start-up decisions, free of any platform
// call: they read the environment and a few facts about the console through
// the arguments they are given.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kolvo {

// Value of an environment variable, empty when it is unset.
using EnvironmentReader = std::function<std::string(const char* name)>;

// The process environment.
EnvironmentReader processEnvironment();

// The variable that overrides East Asian width mode: when non-empty, the
// mode is on exactly when it holds "1".
inline constexpr const char* kEastAsianWidthVariable = "KOLVO_EAST_ASIAN_WIDTH";

struct WindowsVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;  // low 16 bits of the reported build number
};

struct ConsoleFacts {
    // Contents of /proc/version, or nothing when it cannot be read. Asked
    // only when a rule needs it.
    std::function<std::optional<std::string>()> readProcVersion;
    // Nothing off Windows.
    std::optional<WindowsVersion> windowsVersion;
};

struct EscapeModeDecision {
    bool switchOn = false;
    int rule = 0;  // the rule that decided, 1 to 6
};

// Colour is on unless NO_COLOR holds a non-empty value.
bool decideColour(const EnvironmentReader& environment);

// Whether to switch on the console's own handling of escape sequences; the
// first rule that applies decides.
EscapeModeDecision decideEscapeMode(const EnvironmentReader& environment,
                                    const ConsoleFacts& facts);

// East Asian mode from the override variable or, failing that, the console's
// output code page (nothing when there is none).
bool decideEastAsian(const EnvironmentReader& environment, std::optional<unsigned> outputCodePage);

}  // namespace kolvo

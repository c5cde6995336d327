#include "console/console_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kolvo {
namespace {

using Environment = std::map<std::string, std::string>;

EnvironmentReader reader(const Environment& environment) {
    return [environment](const char* name) {
        auto it = environment.find(name);
        return it == environment.end() ? std::string() : it->second;
    };
}

TEST(ConsoleRulesTest, ColourIsOffOnlyWhenNoColorHasAValue) {
    EXPECT_TRUE(decideColour(reader({})));
    EXPECT_TRUE(decideColour(reader({{"NO_COLOR", ""}})));
    EXPECT_FALSE(decideColour(reader({{"NO_COLOR", "1"}})));
    EXPECT_FALSE(decideColour(reader({{"NO_COLOR", "0"}})));
}

struct EscapeCase {
    const char* what;
    Environment environment;
    std::optional<std::string> procVersion;
    std::optional<WindowsVersion> windows;
    bool switchOn;
    int rule;
};

const std::string kWslVersion = "Linux version 4.4.0-19041-Microsoft (Microsoft@Microsoft.com)";
const WindowsVersion kWindows10{10, 0, 19045};

TEST(ConsoleRulesTest, EscapeModeFirstRuleThatAppliesDecides) {
    const EscapeCase cases[] = {
        {"nothing set", {}, std::nullopt, kWindows10, true, 6},
        {"not on Windows", {}, std::nullopt, std::nullopt, true, 6},
        // 1
        {"WSL", {{"WSL_DISTRO_NAME", "Ubuntu"}}, kWslVersion, kWindows10, false, 1},
        {"WSL before JetBrains",
         {{"WSL_DISTRO_NAME", "Ubuntu"}, {"TERMINAL_EMULATOR", "JetBrains-JediTerm"}},
         kWslVersion,
         kWindows10,
         false,
         1},
        {"WSL, lower-case kernel name",
         {{"WSL_DISTRO_NAME", "Ubuntu"}},
         "Linux version 5.15.90.1-microsoft-standard-WSL2",
         kWindows10,
         true,
         6},
        {"WSL, /proc/version unreadable",
         {{"WSL_DISTRO_NAME", "Ubuntu"}},
         std::nullopt,
         kWindows10,
         true,
         6},
        {"Microsoft kernel without WSL_DISTRO_NAME",
         {{"WSL_DISTRO_NAME", ""}},
         kWslVersion,
         kWindows10,
         true,
         6},
        // 2
        {"JetBrains",
         {{"TERMINAL_EMULATOR", "JetBrains-JediTerm"}, {"TERM", "xterm-256color"}},
         std::nullopt,
         kWindows10,
         true,
         2},
        {"JetBrains before COLORTERM and old Windows",
         {{"TERMINAL_EMULATOR", "JetBrains-JediTerm"}, {"COLORTERM", "truecolor"}},
         std::nullopt,
         WindowsVersion{6, 1, 7601},
         true,
         2},
        {"JetBrains inside screen",
         {{"TERMINAL_EMULATOR", "JetBrains-JediTerm"}, {"TERM", "screen"}, {"COLORTERM", "1"}},
         std::nullopt,
         kWindows10,
         false,
         3},
        {"other emulator", {{"TERMINAL_EMULATOR", "xterm"}}, std::nullopt, kWindows10, true, 6},
        // 3
        {"COLORTERM", {{"COLORTERM", "truecolor"}}, std::nullopt, kWindows10, false, 3},
        {"FORCE_COLOR", {{"FORCE_COLOR", "1"}}, std::nullopt, kWindows10, false, 3},
        {"Apple_Terminal",
         {{"TERM_PROGRAM", "Apple_Terminal"}},
         std::nullopt,
         kWindows10,
         false,
         3},
        {"Terminus", {{"TERM_PROGRAM", "Terminus"}}, std::nullopt, kWindows10, false, 3},
        {"Hyper", {{"TERM_PROGRAM", "Hyper"}}, std::nullopt, kWindows10, false, 3},
        {"iTerm.app", {{"TERM_PROGRAM", "iTerm.app"}}, std::nullopt, kWindows10, false, 3},
        {"other TERM_PROGRAM", {{"TERM_PROGRAM", "vscode"}}, std::nullopt, kWindows10, true, 6},
        {"empty COLORTERM", {{"COLORTERM", ""}}, std::nullopt, kWindows10, true, 6},
        // 4
        {"ConEmu", {{"ConEmuANSI", "ON"}}, std::nullopt, kWindows10, false, 4},
        {"ConEmu before old Windows",
         {{"ConEmuANSI", "ON"}},
         std::nullopt,
         WindowsVersion{6, 1, 7601},
         false,
         4},
        {"ConEmu off", {{"ConEmuANSI", "OFF"}}, std::nullopt, kWindows10, true, 6},
        {"ConEmu lower case", {{"ConEmuANSI", "on"}}, std::nullopt, kWindows10, true, 6},
        // 5
        {"Windows 7", {}, std::nullopt, WindowsVersion{6, 1, 7601}, false, 5},
        {"Windows 8.1", {}, std::nullopt, WindowsVersion{6, 3, 9600}, false, 5},
        {"Windows 10 first release", {}, std::nullopt, WindowsVersion{10, 0, 10240}, false, 5},
        {"Windows 10 build 10585", {}, std::nullopt, WindowsVersion{10, 0, 10585}, false, 5},
        {"Windows 10 build 10586", {}, std::nullopt, WindowsVersion{10, 0, 10586}, true, 6},
        {"Windows 11", {}, std::nullopt, WindowsVersion{10, 0, 22631}, true, 6},
    };
    for (const EscapeCase& c : cases) {
        ConsoleFacts facts;
        facts.readProcVersion = [&c] { return c.procVersion; };
        facts.windowsVersion = c.windows;
        const EscapeModeDecision decision = decideEscapeMode(reader(c.environment), facts);
        EXPECT_EQ(decision.switchOn, c.switchOn) << c.what;
        EXPECT_EQ(decision.rule, c.rule) << c.what;
    }
}

TEST(ConsoleRulesTest, ProcVersionIsReadOnlyUnderWsl) {
    int reads = 0;
    ConsoleFacts facts;
    facts.readProcVersion = [&reads]() -> std::optional<std::string> {
        ++reads;
        return kWslVersion;
    };
    decideEscapeMode(reader({{"TERM_PROGRAM", "Hyper"}}), facts);
    EXPECT_EQ(reads, 0);
    decideEscapeMode(reader({{"WSL_DISTRO_NAME", "Debian"}}), facts);
    EXPECT_EQ(reads, 1);
    // No reader at all: rule 1 cannot apply.
    ConsoleFacts none;
    EXPECT_EQ(decideEscapeMode(reader({{"WSL_DISTRO_NAME", "Debian"}}), none).rule, 6);
}

TEST(ConsoleRulesTest, EastAsianModeFromOverrideOrCodePage) {
    struct Case {
        std::optional<std::string> override;
        std::optional<unsigned> codePage;
        bool eastAsian;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, 437u, false},
        {std::nullopt, 65001u, false},
        {std::nullopt, 1252u, false},
        {std::nullopt, 932u, true},
        {std::nullopt, 936u, true},
        {std::nullopt, 949u, true},
        {std::nullopt, 950u, true},
        {std::nullopt, 51932u, true},
        {"", 932u, true},  // empty: as if unset
        {"", 437u, false},
        {"1", std::nullopt, true},
        {"1", 437u, true},
        {"0", 932u, false},
        {"yes", 932u, false},
        {"true", std::nullopt, false},
        {" 1", 437u, false},
    };
    for (const Case& c : cases) {
        Environment environment;
        if (c.override) {
            environment[kEastAsianWidthVariable] = *c.override;
        }
        EXPECT_EQ(decideEastAsian(reader(environment), c.codePage), c.eastAsian)
            << "override " << c.override.value_or("(unset)") << ", code page "
            << (c.codePage ? std::to_string(*c.codePage) : "(none)");
    }
}

}  // namespace
}  // namespace kolvo

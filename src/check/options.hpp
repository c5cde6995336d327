// The check program's command line: its arguments as text (options_posix.cpp,
// options_win32.cpp) and what they ask for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "config/config.hpp"

namespace kolvo {

inline constexpr std::string_view kCheckProgram = "kolvo-check";
inline constexpr std::size_t kDefaultPlanCount = 10;
inline constexpr std::size_t kMostPlanCount = 1000;

struct CheckOptions {
    std::string file = kConfigFileName;  // as the program reads it: in the working directory
    std::size_t next = kDefaultPlanCount;
    bool tryHorn = false;
    // --try NAME: only the horns of that name; empty: every horn.
    std::string tryName;
    bool help = false;
};

// Reads the arguments after the program name. "--" ends the options. The
// error reads like: kolvo-check: unknown option "--bogus". --try takes a
// horn's name as "--try=NAME", or as the next argument when that is no
// option and does not end in .yaml or .yml (a FILE after --try stays the file);
// an empty argument after --try is refused as an empty name.
Result<CheckOptions> parseCheckOptions(const std::vector<std::string>& arguments);

// What --help shows.
std::string checkUsage();
// The line after a command-line error.
std::string checkUsageHint();

}  // namespace kolvo

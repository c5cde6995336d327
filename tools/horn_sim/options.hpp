// Command-line options of the demo horn.
#pragma once

#include <optional>

#include "digest_check.hpp"

namespace hornsim {

enum class FailMode { kNone, kWrongPassword, kServerError, kSlow };

struct Options {
    int port = 0;
    DigestSettings digest{"kolvo-horn", "admin", "horn", Algorithm::kMd5, "auth", false};
    FailMode fail = FailMode::kNone;
    int slowMs = 5000;
    int readTimeoutMs = 10000;
};

// The options of the command line; nothing (after a message and the usage on
// standard error) when one is wrong. --help prints the usage and ends the program.
std::optional<Options> parseOptions(int argc, char** argv);

}  // namespace hornsim

// Waiting, in a test, until what was handed to standard output has gone out.
#pragma once

#include <chrono>

#include "console/console_writer.hpp"
#include "console/standard_output.hpp"

namespace kolvo::test {

// Waits until every text handed to standardOutput so far has been written.
// Gives up once the output has taken nothing for `patience`; returns whether
// everything went out. Standard output is the process's console writer.
inline bool drainStandardOutput(std::chrono::milliseconds patience = kDrainPatience) {
    return dynamic_cast<ConsoleWriter&>(standardOutput()).drain(patience);
}

}  // namespace kolvo::test

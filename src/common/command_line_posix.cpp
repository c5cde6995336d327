/*
 * Copies the argument bytes as they come, without conversion.
 */
#include "common/command_line.hpp"

namespace kolvo {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    // An argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

}  // namespace kolvo

// The command line as the programs read it.
#pragma once

#include <string>
#include <vector>

namespace kolvo {

// The arguments after the program name as UTF-8 text, whatever the platform
// hands over. On Windows they are read afresh as UTF-16 (the ANSI copies in
// argv lose characters outside the code page).
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace kolvo

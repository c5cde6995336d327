// The console output's start-up decisions: taken once, before any output,
// and fixed for the life of the process.
#pragma once

#include "console/console_decisions.hpp"

namespace kolvo {

// Takes the decisions from the environment and the console (first call only)
// and returns them; later calls return the same. Also readies standard output
// (binary mode on Windows; a closed pipe no longer ends the process elsewhere).
// With COLOR_DEBUG_MODE set to "on", the first call writes "COLOR_DEBUG: "
// lines telling how each decision was taken.
const ConsoleDecisions& startConsole();

}  // namespace kolvo

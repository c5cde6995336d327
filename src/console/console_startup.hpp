// The console output's start-up decisions: taken once, before any output,
// and fixed for the life of the process.
#pragma once

namespace kolvo {

struct ConsoleDecisions {
    bool colourOn = true;             // off when NO_COLOR is non-empty
    bool escapeModeSwitched = false;  // the console's own escape-sequence handling
    bool eastAsian = false;           // ambiguous-width characters take two columns
};

// Takes the decisions from the environment and the console (first call only)
// and returns them; later calls return the same. Also readies standard output
// (binary mode on Windows; a closed pipe no longer ends the process elsewhere).
// With COLOR_DEBUG_MODE set to "on", the first call writes "COLOR_DEBUG: "
// lines telling how each decision was taken.
const ConsoleDecisions& startConsole();

// The decisions in force: those of startConsole, or the defaults before it ran.
const ConsoleDecisions& consoleDecisions();

// Tests only: puts other decisions in force for the life of the object.
class ScopedConsoleDecisions {
  public:
    explicit ScopedConsoleDecisions(ConsoleDecisions decisions);
    ~ScopedConsoleDecisions();
    ScopedConsoleDecisions(const ScopedConsoleDecisions&) = delete;
    ScopedConsoleDecisions& operator=(const ScopedConsoleDecisions&) = delete;

  private:
    ConsoleDecisions saved_;
    const ConsoleDecisions* previous_;
};

}  // namespace kolvo

// The console output's start-up decisions (console_startup.hpp takes them):
// fixed for the life of the process once taken.
#pragma once

namespace kolvo {

struct ConsoleDecisions {
    bool colourOn = true;             // off when NO_COLOR is non-empty
    bool escapeModeSwitched = false;  // the console's own escape-sequence handling
    bool eastAsian = false;           // ambiguous-width characters take two columns
};

// The decisions in force: those taken at start-up, or the defaults before.
const ConsoleDecisions& consoleDecisions();

// The decisions taken at start-up (the defaults before), whatever a test
// puts in force.
const ConsoleDecisions& startUpDecisions();
// Puts the start-up decisions in force; startConsole's alone, called once.
void adoptStartUpDecisions(const ConsoleDecisions& decisions);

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

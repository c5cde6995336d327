#include "console/console_decisions.hpp"

namespace kolvo {
namespace {

ConsoleDecisions gStarted;
const ConsoleDecisions* gInForce = &gStarted;

}  // namespace

const ConsoleDecisions& consoleDecisions() {
    return *gInForce;
}

const ConsoleDecisions& startUpDecisions() {
    return gStarted;
}

void adoptStartUpDecisions(const ConsoleDecisions& decisions) {
    gStarted = decisions;
}

ScopedConsoleDecisions::ScopedConsoleDecisions(ConsoleDecisions decisions)
    : saved_(decisions), previous_(gInForce) {
    gInForce = &saved_;
}

ScopedConsoleDecisions::~ScopedConsoleDecisions() {
    gInForce = previous_;
}

}  // namespace kolvo

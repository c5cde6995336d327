/*
 * Turns a clock state into one INFO line. The two known states gather their arguments in display
 * order and return from the switch; the unknown state has only its reason to give and leaves the
 * switch for the last line.
 */
#include "schedule/clock_lines.hpp"

#include <string>
#include <vector>

namespace kolvo {

void logClockSync(const ClockSync& status, const ConsoleLogger& log) {
    std::vector<LogArgument> arguments;
    switch (status.state) {
        case ClockSync::State::kSynchronized:
            arguments.push_back({"Status", status.detail});
            // An unnamed source gets no row at all, rather than an empty one.
            if (!status.source.empty()) {
                arguments.push_back({"Source", status.source});
            }
            log.info("Clock kept by a time server", arguments);
            return;
        case ClockSync::State::kNotSynchronized:
            arguments.push_back({"Why", status.detail});
            if (!status.source.empty()) {
                arguments.push_back({"Source", status.source});
            }
            arguments.push_back({"What to do", status.whatToDo});
            log.info("Clock not kept by a time server", arguments);
            return;
        case ClockSync::State::kUnknown:
            break;
    }
    log.info("Clock synchronization unknown", {{"Why", status.detail}});
}

}  // namespace kolvo

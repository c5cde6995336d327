#include "console/dropped_lines.hpp"

#include "console/console_logger.hpp"

namespace kolvo {

std::string droppedLinesReport(std::uint64_t count) {
    const ConsoleLogger logger(programLoggerSettings());
    return logger.layout(kLevelError, "Console output stalled",
                         {{"Lines dropped", std::to_string(count)}}) +
           '\n';
}

}  // namespace kolvo

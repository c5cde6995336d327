#include "console/dropped_lines.hpp"

#include "console/log_layout.hpp"

namespace kolvo {

std::string droppedLinesReport(std::uint64_t count) {
    return layoutLogLine(programLoggerSettings(), kLevelError, "Console output stalled",
                         {{"Lines dropped", std::to_string(count)}}) +
           '\n';
}

}  // namespace kolvo

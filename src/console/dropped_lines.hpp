// The line that tells how many console texts were lost while the console took
// no output.
#pragma once

#include <cstdint>
#include <string>

namespace kolvo {

// The program's ERROR line "Console output stalled" with the argument
// "Lines dropped" giving `count`, laid out like every log line, with its line
// feed.
std::string droppedLinesReport(std::uint64_t count);

}  // namespace kolvo

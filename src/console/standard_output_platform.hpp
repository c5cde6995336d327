// What standard output needs from the platform: the platform's own write.
#pragma once

#include <string_view>

namespace kolvo {

// Readies standard output for writeStandardOutput; called once, before the
// first write.
void prepareStandardOutput();

// Writes the whole text to standard output on the calling thread, waiting as
// long as the console does. A broken or closed output loses the rest.
void writeStandardOutput(std::string_view text);

}  // namespace kolvo

// Where console text goes: standard output, or a capture in tests.
#pragma once

#include <chrono>
#include <string_view>

namespace kolvo {

class TextOutput {
  public:
    virtual ~TextOutput() = default;
    // One write of the whole text. Failures are swallowed: the text is lost.
    virtual void write(std::string_view text) = 0;
};

// Standard output (UTF-16 to a Windows console, the bytes unchanged
// elsewhere). Its writes never wait for the console: each text is queued
// whole, in order, for the console layer's writer thread. While about 1 MiB
// waits, further texts are dropped; once output flows again an ERROR line
// "Console output stalled" with the argument "Lines dropped" stands where
// they were lost. At normal process exit what is queued is written first, for
// as long as the output keeps taking it (see drainStandardOutput).
TextOutput& standardOutput();

// How long an exit, or a drain, waits for an output that takes nothing.
inline constexpr std::chrono::milliseconds kDrainPatience{2000};

// Waits until every text handed to standardOutput so far has been written.
// Gives up when no write has finished for `patience` (a paused terminal, a
// pipe nobody reads); returns whether everything went out.
bool drainStandardOutput(std::chrono::milliseconds patience = kDrainPatience);

// The platform's own standard output, written on the calling thread and
// waiting as long as the console does. Only the writer thread uses it.
TextOutput& platformStandardOutput();

}  // namespace kolvo

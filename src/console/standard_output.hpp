// The process's standard output, written through a thread of its own.
#pragma once

#include <chrono>

#include "console/text_output.hpp"

namespace kolvo {

// How long a write waits, with about 1 MiB queued, for an output that takes
// nothing before lines are dropped (kolvo: its schedule must go on).
inline constexpr std::chrono::milliseconds kStallPatience{500};

// How long the end of kolvo waits for an output that takes nothing.
inline constexpr std::chrono::milliseconds kDrainPatience{2000};

// Standard output (UTF-16 to a Windows console, the bytes unchanged
// elsewhere). Each text is queued whole, in order, for the console layer's
// writer thread (console_writer.hpp). While about 1 MiB waits, a write waits
// as long as the output takes bytes; once it has taken nothing for the stall
// patience (kStallPatience unless set below), texts are dropped until it
// takes bytes again, and then an ERROR line "Console output stalled" with
// the argument "Lines dropped" stands where they were lost, once per stall.
// At normal process exit what is queued is written first, for as long as the
// output keeps taking it (kDrainPatience).
TextOutput& standardOutput();

// A start-up decision, before the first output: how long standard output
// waits for an output that takes nothing, both before dropping lines and at
// the end (finishStandardOutput).
void setStandardOutputPatience(std::chrono::milliseconds patience);

// Waits until every text handed to standard output so far has been written,
// for as long as the output takes bytes (giving up after `patience` in which it
// took nothing): what was written before another way of output takes over, as
// the banner before the journal's first entry. Returns whether all went out.
bool drainStandardOutput(std::chrono::milliseconds patience = kDrainPatience);

// Writes what waits for as long as the output takes bytes (giving up after
// `patience` in which it took nothing), then stops standard output for good.
// Returns whether every text handed to it went out: none dropped, none left.
bool finishStandardOutput(std::chrono::milliseconds patience);

}  // namespace kolvo

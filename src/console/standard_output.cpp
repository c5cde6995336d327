#include "console/standard_output.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "console/console_writer.hpp"
#include "console/dropped_lines.hpp"
#include "console/standard_output_platform.hpp"

namespace kolvo {
namespace {

// The platform's own standard output, written on the writer thread and
// waiting as long as the console does.
class PlatformOutput final : public TextOutput {
  public:
    PlatformOutput() { prepareStandardOutput(); }

    void write(std::string_view text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fflush(stdout);  // keep order with anything written through stdio
        writeStandardOutput(text);
    }

  private:
    std::mutex mutex_;
};

// Never destroyed: the writer thread may still be inside a write while the
// process ends.
TextOutput& platformOutput() {
    static PlatformOutput* output = new PlatformOutput;
    return *output;
}

// Text that may wait for the console; far more than a burst of log lines.
constexpr std::size_t kQueueCapacity = std::size_t{1} << 20;

// Set before the first output, read at the end (finishStandardOutput).
std::chrono::milliseconds gPatience = kStallPatience;
std::chrono::milliseconds gExitPatience = kDrainPatience;

// Made once and never destroyed: its thread may sit in a write to a console
// that never takes output again, and the process must still be able to end.
ConsoleWriter& processWriter() {
    static ConsoleWriter* writer = [] {
        auto* made =
            new ConsoleWriter(platformOutput(), kQueueCapacity, gPatience, droppedLinesReport);
        std::atexit([] { processWriter().finish(gExitPatience); });
        return made;
    }();
    return *writer;
}

}  // namespace

TextOutput& standardOutput() {
    return processWriter();
}

void setStandardOutputPatience(std::chrono::milliseconds patience) {
    gPatience = patience;
    gExitPatience = patience;
    processWriter().setStallPatience(patience);
}

bool drainStandardOutput(std::chrono::milliseconds patience) {
    return processWriter().drain(patience);
}

bool finishStandardOutput(std::chrono::milliseconds patience) {
    return processWriter().finish(patience);
}

}  // namespace kolvo

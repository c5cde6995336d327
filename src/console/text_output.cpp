#include "console/text_output.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "console/console_platform.hpp"
#include "console/console_writer.hpp"
#include "console/dropped_lines.hpp"

namespace kolvo {
namespace {

class StandardOutput final : public TextOutput {
  public:
    StandardOutput() { prepareStandardOutput(); }

    void write(std::string_view text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fflush(stdout);  // keep order with anything written through stdio
        writeStandardOutput(text);
    }

  private:
    std::mutex mutex_;
};

// Text that may wait for the console; far more than a burst of log lines.
constexpr std::size_t kQueueCapacity = std::size_t{1} << 20;

// Made once and never destroyed: its thread may sit in a write to a console
// that never takes output again, and the process must still be able to end.
ConsoleWriter& processWriter() {
    static ConsoleWriter* writer = [] {
        auto* made =
            new ConsoleWriter(platformStandardOutput(), kQueueCapacity, droppedLinesReport);
        std::atexit([] { processWriter().finish(kDrainPatience); });
        return made;
    }();
    return *writer;
}

}  // namespace

TextOutput& platformStandardOutput() {
    // Never destroyed: the writer thread may still be inside a write while
    // the process ends.
    static StandardOutput* output = new StandardOutput;
    return *output;
}

TextOutput& standardOutput() {
    return processWriter();
}

bool drainStandardOutput(std::chrono::milliseconds patience) {
    return processWriter().drain(patience);
}

}  // namespace kolvo

/*
 * Tries several horns at once and shows each one's lines as a block. Every horn gets a thread that
 * logs into its own HeldLines; the calling thread then collects the results in list order, writes
 * each block to the real output and ends with a summary. A single horn skips all this and goes
 * through tryHorn directly.
 */
#include "check/try_horns.hpp"

#include <cstddef>
#include <future>
#include <string_view>
#include <utility>

#include "check/try_horn.hpp"
#include "common/quote.hpp"
#include "console/console_logger.hpp"
#include "console/standard_output.hpp"
#include "console/text_output.hpp"

namespace kolvo {
namespace {

// The lines of one horn, kept until they can be shown together. Each horn's
// thread has its own.
class HeldLines : public TextOutput {
  public:
    void write(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The order of the members matters: `sounded` is destroyed first, and the future of std::async
// waits for its thread there, so `lines` outlives the thread writing to it.
struct HornTry {
    HeldLines lines;
    std::future<bool> sounded;
};

// Sends `horn`'s request on a thread of its own; its lines go to `held`.
std::future<bool> startTry(const HornTarget& horn, const std::string& timeOfDay,
                           const LoggerSettings& logger, HeldLines& held,
                           const TryTransports& transports,
                           const std::function<std::int64_t()>& wallClock) {
    LoggerSettings heldSettings = logger;
    heldSettings.output = &held;
    // Changes only the copy, so the caller's logger keeps its output and sink.
    heldSettings.sink = nullptr;
    // Horn, time, transports and clock are captured by reference and must outlive the thread; the
    // settings are moved in.
    return std::async(std::launch::async, [&horn, &timeOfDay, &transports, &wallClock,
                                           heldSettings = std::move(heldSettings)] {
        // Without a transport of its own the thread uses the shared one, at the same time as
        // others may.
        const std::unique_ptr<Transport> own = transports.own ? transports.own() : nullptr;
        return sendTry(horn, timeOfDay, ConsoleLogger(heldSettings), own ? *own : transports.shared,
                       wallClock);
    });
}

}  // namespace

bool tryHorns(const std::vector<HornTarget>& horns, const std::string& timeOfDay,
              const LoggerSettings& logger, const TryTransports& transports,
              const std::function<std::int64_t()>& wallClock) {
    const ConsoleLogger log(logger);
    // An empty list returns false.
    if (horns.size() < 2) {
        return !horns.empty() &&
               tryHorn(horns.front(), timeOfDay, log, transports.shared, wallClock);
    }
    log.info("Trying " + std::to_string(horns.size()) + " horns: one request each, all at once");
    // Sized once and never grown, because the threads hold addresses of its elements.
    std::vector<HornTry> tries(horns.size());
    for (std::size_t i = 0; i < horns.size(); ++i) {
        tries[i].sounded =
            startTry(horns[i], timeOfDay, logger, tries[i].lines, transports, wallClock);
    }
    TextOutput& output = logger.output != nullptr ? *logger.output : standardOutput();
    std::vector<LogArgument> outcomes;
    std::size_t soundedCount = 0;
    for (std::size_t i = 0; i < horns.size(); ++i) {
        // Waits for this horn even if later ones are done, which keeps the blocks in list order.
        const bool sounded = tries[i].sounded.get();
        soundedCount += sounded ? 1 : 0;
        output.write(tries[i].lines.text());
        outcomes.push_back({visibleControls(horns[i].label()),
                            std::string(sounded ? "sounded" : "did not sound")});
    }
    const std::string summary =
        std::to_string(soundedCount) + " of " + std::to_string(horns.size()) + " horns sounded";
    if (soundedCount == horns.size()) {
        log.info(summary, outcomes);
        return true;
    }
    log.error(summary, outcomes);
    return false;
}

}  // namespace kolvo

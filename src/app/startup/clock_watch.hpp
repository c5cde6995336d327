// kolvo's word on the machine's clock: the kolvo-check line "Clock kept by a
// time server" (or not), once at start and then when the status changes,
// read at most once an hour.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "common/clock_sync.hpp"
#include "console/console_logger.hpp"

namespace kolvo {

// How often the status is read again while kolvo runs.
inline constexpr std::chrono::hours kClockSyncInterval{1};

class ClockWatch {
  public:
    explicit ClockWatch(ClockSyncReader read) : read_(std::move(read)) {}

    // With the steady clock, as often as the caller likes: the first call reads
    // the status and logs its line; later calls read it when kClockSyncInterval
    // has passed since the last reading, and log the line when it changed.
    void poll(std::chrono::nanoseconds steady, const ConsoleLogger& log);

  private:
    ClockSyncReader read_;
    std::optional<ClockSync> last_;
    std::chrono::nanoseconds readAt_{};
};

}  // namespace kolvo

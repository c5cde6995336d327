// Console text handed to a thread of its own, so that a console that stops
// taking output (a terminal paused with Ctrl-S, a selection in a Windows
// console, a pipe nobody reads) never holds up the caller.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/text_output.hpp"

namespace kolvo {

// Lays out the line that reports `count` texts lost while the output was full.
using DroppedReport = std::function<std::string(std::uint64_t count)>;

class ConsoleWriter final : public TextOutput {
  public:
    // Starts the writer thread, which hands every queued text, whole and in
    // order, to `target`. At most `capacity` bytes wait at a time; a text that
    // finds no room is dropped and counted, and where the dropped texts would
    // have stood the writer later writes `report(count)` once. A text larger
    // than `capacity` is still taken when nothing else waits; no text is cut.
    ConsoleWriter(TextOutput& target, std::size_t capacity, DroppedReport report);

    // Waits (drain) for what is queued, then ends the thread. `target` must
    // return from its writes by then: the process-wide writer is never
    // destroyed for this reason.
    ~ConsoleWriter() override;

    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    // Queues the text, or drops and counts it when the queue is full. Never
    // waits for the target.
    void write(std::string_view text) override;

    // Waits until every text queued so far (and any report due) has been
    // handed to the target. Gives up when the target finished no write for
    // `patience`; returns whether everything went out.
    bool drain(std::chrono::milliseconds patience);

    // Stops handing texts to the target for good: the write under way, if
    // any, is the last.
    void close();

    // For the end of the process: drain, close, then join the thread, or let
    // it go when it is still inside a write that does not return. Returns
    // what drain returned.
    bool finish(std::chrono::milliseconds patience);

    // Texts dropped so far, in total.
    std::uint64_t dropped() const;

  private:
    struct Entry {
        std::string text;        // empty for a report
        std::uint64_t lost = 0;  // texts dropped at this place
    };

    void run();
    bool idle() const;  // under lock_

    TextOutput& target_;
    const std::size_t capacity_;
    DroppedReport report_;

    mutable std::mutex lock_;
    std::condition_variable wake_;      // the writer: work to do, or closing
    std::condition_variable progress_;  // drain: a write finished
    std::deque<Entry> queue_;
    std::size_t queuedBytes_ = 0;    // texts queued or being written
    std::uint64_t pendingLost_ = 0;  // dropped since the last report was placed
    std::uint64_t droppedTotal_ = 0;
    bool writing_ = false;
    bool closed_ = false;
    std::uint64_t finishedWrites_ = 0;

    std::thread thread_;
};

}  // namespace kolvo

// Console text handed to a thread of its own, so that a console that stops
// taking output (a terminal paused with Ctrl-S, a selection in a Windows
// console, a pipe nobody reads) holds up the caller for a short while at most.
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

// Lays out the line that reports `count` texts lost while the output took nothing.
using DroppedReport = std::function<std::string(std::uint64_t count)>;

// Bytes handed to the target in one write: the writer sees the target move on
// at least this often, however long the text. Pieces end after a line feed
// where one falls in them, and never inside a UTF-8 sequence.
inline constexpr std::size_t kWritePiece = 4096;

class ConsoleWriter final : public TextOutput {
  public:
    // Starts the writer thread, which hands every queued text, in order, to
    // `target`, in pieces of at most kWritePiece bytes. At most `capacity`
    // bytes wait at a time (a larger text is still taken when nothing else
    // waits). A text that finds no room waits for the target as long as the
    // target moves on; once the target has taken nothing for
    // `stallPatience`, the output is stalled: from then until the target
    // takes bytes again every text is dropped whole and counted, and where the
    // dropped texts would have stood the writer later writes
    // `report(count)`, once for the whole stall.
    ConsoleWriter(TextOutput& target, std::size_t capacity, std::chrono::milliseconds stallPatience,
                  DroppedReport report);

    // Waits (drain) for what is queued, then ends the thread. `target` must
    // return from its writes by then: the process-wide writer is never
    // destroyed for this reason.
    ~ConsoleWriter() override;

    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    // Queues the text; waits while the queue is full and the target moves
    // on; drops and counts it in a stall (above).
    void write(std::string_view text) override;

    // How long a full queue waits for a target that takes nothing; for
    // texts written from now on.
    void setStallPatience(std::chrono::milliseconds stallPatience);

    // Waits until every text queued so far (and any report due) has been
    // handed to the target. Gives up once the target has taken nothing for
    // `patience`; returns whether everything went out.
    bool drain(std::chrono::milliseconds patience);

    // Stops handing texts to the target for good: the piece under way, if
    // any, is the last.
    void close();

    // For the end of the process: drain, close, then join the thread, or let
    // it go when it is still inside a write that does not return. Returns
    // whether every text written went out: drained, and none dropped.
    bool finish(std::chrono::milliseconds patience);

  private:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        std::string text;        // empty for a report
        std::uint64_t lost = 0;  // texts dropped at this place
    };

    void run();
    void writeInPieces(const Entry& entry);
    void dropText();                       // under lock_
    bool roomFor(std::size_t size) const;  // under lock_
    bool idle() const;                     // under lock_
    Clock::time_point stalledAt() const;   // under lock_

    TextOutput& target_;
    const std::size_t capacity_;
    DroppedReport report_;

    mutable std::mutex lock_;
    std::condition_variable wake_;      // the writer: work to do, or closing
    std::condition_variable progress_;  // writers and drain: the target took a piece
    std::chrono::milliseconds stallPatience_;
    std::deque<Entry> queue_;
    std::size_t queuedBytes_ = 0;    // bytes of texts queued or being written
    std::uint64_t pendingLost_ = 0;  // dropped since the last report was placed
    bool anyDropped_ = false;
    bool stalled_ = false;  // dropping until the target takes bytes again
    bool writing_ = false;
    bool closed_ = false;
    std::uint64_t pieces_ = 0;     // pieces the target has taken
    Clock::time_point movedAt_{};  // last piece taken, or start of the write under way

    std::thread thread_;
};

// The length of the first piece of `text` (kWritePiece bytes at most; see above).
std::size_t firstPieceLength(std::string_view text, std::size_t limit = kWritePiece);

}  // namespace kolvo

#include "console/console_writer.hpp"

#include <utility>

namespace kolvo {

std::size_t firstPieceLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    const std::size_t lineEnd = text.rfind('\n', limit - 1);
    if (lineEnd != std::string_view::npos) {
        return lineEnd + 1;
    }
    // Back up over UTF-8 continuation bytes to the start of the sequence; a
    // run longer than any sequence is no character to keep whole.
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    std::size_t cut = limit;
    while (cut > 0 && limit - cut < 3 && continues(cut)) {
        --cut;
    }
    return cut > 0 && !continues(cut) ? cut : limit;
}

ConsoleWriter::ConsoleWriter(TextOutput& target, std::size_t capacity,
                             std::chrono::milliseconds stallPatience, DroppedReport report)
    : target_(target),
      capacity_(capacity),
      report_(std::move(report)),
      stallPatience_(stallPatience),
      movedAt_(Clock::now()) {
    thread_ = std::thread([this] { run(); });
}

ConsoleWriter::~ConsoleWriter() {
    drain(std::chrono::seconds(10));
    close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ConsoleWriter::write(std::string_view text) {
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (!closed_ && !stalled_ && !roomFor(text.size())) {
            const std::uint64_t before = pieces_;
            const bool moved = progress_.wait_until(hold, stalledAt(), [&] {
                return closed_ || roomFor(text.size()) || pieces_ != before;
            });
            if (!moved && Clock::now() >= stalledAt()) {
                stalled_ = true;
                progress_.notify_all();  // other waiting callers drop too
            }
        }
        if (closed_) {
            return;
        }
        if (stalled_) {
            dropText();
            return;
        }
        if (pendingLost_ > 0) {
            queue_.push_back(Entry{{}, pendingLost_});
            pendingLost_ = 0;
        }
        if (!writing_ && queue_.empty()) {
            movedAt_ = Clock::now();  // an idle writer has not stalled
        }
        queue_.push_back(Entry{std::string(text), 0});
        queuedBytes_ += text.size();
    }
    wake_.notify_one();
}

void ConsoleWriter::setStallPatience(std::chrono::milliseconds stallPatience) {
    const std::lock_guard<std::mutex> hold(lock_);
    stallPatience_ = stallPatience;
}

bool ConsoleWriter::drain(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!idle() && !closed_) {
        const std::uint64_t before = pieces_;
        const Clock::time_point givenUp = movedAt_ + patience;
        const bool moved = progress_.wait_until(
            hold, givenUp, [&] { return idle() || closed_ || pieces_ != before; });
        if (!moved && Clock::now() >= givenUp) {
            return false;  // the target took nothing for the whole of `patience`
        }
    }
    return idle();
}

void ConsoleWriter::close() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    wake_.notify_all();
    progress_.notify_all();
}

bool ConsoleWriter::finish(std::chrono::milliseconds patience) {
    const bool drained = drain(patience);
    bool stuck = false;
    bool dropped = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        stuck = writing_;
        dropped = anyDropped_;
    }
    wake_.notify_all();
    progress_.notify_all();
    if (thread_.joinable()) {
        if (stuck) {
            thread_.detach();  // the process ends around it
        } else {
            thread_.join();
        }
    }
    return drained && !dropped;
}

void ConsoleWriter::dropText() {
    ++pendingLost_;
    anyDropped_ = true;
}

bool ConsoleWriter::roomFor(std::size_t size) const {
    return queuedBytes_ == 0 || queuedBytes_ + size <= capacity_;
}

bool ConsoleWriter::idle() const {
    return queue_.empty() && !writing_ && pendingLost_ == 0;
}

ConsoleWriter::Clock::time_point ConsoleWriter::stalledAt() const {
    return movedAt_ + stallPatience_;
}

void ConsoleWriter::run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        wake_.wait(hold, [&] { return closed_ || !queue_.empty(); });
        if (closed_) {
            return;
        }
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        movedAt_ = Clock::now();  // a write that starts is not yet a stall
        hold.unlock();

        writeInPieces(entry);

        hold.lock();
        writing_ = false;
        // Texts dropped after the last queued one: their report goes out now
        // that the target has taken everything before them.
        if (queue_.empty() && pendingLost_ > 0) {
            queue_.push_back(Entry{{}, pendingLost_});
            pendingLost_ = 0;
        }
        progress_.notify_all();
    }
}

void ConsoleWriter::writeInPieces(const Entry& entry) {
    std::string report;
    if (entry.lost > 0) {
        try {
            report = report_(entry.lost);
        } catch (...) {
            // Out of memory while laying out the report: that text is lost,
            // the thread goes on.
        }
    }
    std::string_view rest = entry.lost > 0 ? std::string_view(report) : entry.text;
    while (true) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (closed_) {
                break;
            }
        }
        const std::string_view piece = rest.substr(0, firstPieceLength(rest));
        try {
            target_.write(piece);
        } catch (...) {
            // A target that fails loses the piece, like a broken output.
        }
        rest.remove_prefix(piece.size());
        const std::lock_guard<std::mutex> hold(lock_);
        if (entry.lost == 0) {
            queuedBytes_ -= piece.size();
        }
        ++pieces_;
        movedAt_ = Clock::now();
        stalled_ = false;
        progress_.notify_all();
        if (rest.empty()) {
            break;
        }
    }
    if (entry.lost == 0 && !rest.empty()) {
        const std::lock_guard<std::mutex> hold(lock_);
        queuedBytes_ -= rest.size();  // closed mid-text: the rest no longer waits
    }
}

}  // namespace kolvo

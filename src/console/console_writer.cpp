#include "console/console_writer.hpp"

#include <utility>

namespace kolvo {

ConsoleWriter::ConsoleWriter(TextOutput& target, std::size_t capacity, DroppedReport report)
    : target_(target), capacity_(capacity), report_(std::move(report)) {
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
        const std::lock_guard<std::mutex> hold(lock_);
        if (closed_) {
            return;
        }
        if (queuedBytes_ > 0 && queuedBytes_ + text.size() > capacity_) {
            ++pendingLost_;
            ++droppedTotal_;
            return;
        }
        if (pendingLost_ > 0) {
            queue_.push_back(Entry{{}, pendingLost_});
            pendingLost_ = 0;
        }
        queue_.push_back(Entry{std::string(text), 0});
        queuedBytes_ += text.size();
    }
    wake_.notify_one();
}

bool ConsoleWriter::drain(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!idle() && !closed_) {
        const std::uint64_t before = finishedWrites_;
        const bool moved = progress_.wait_for(
            hold, patience, [&] { return idle() || closed_ || finishedWrites_ != before; });
        if (!moved) {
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
    {
        const std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        stuck = writing_;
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
    return drained;
}

std::uint64_t ConsoleWriter::dropped() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return droppedTotal_;
}

bool ConsoleWriter::idle() const {
    return queue_.empty() && !writing_ && pendingLost_ == 0;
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
        hold.unlock();

        try {
            target_.write(entry.lost > 0 ? report_(entry.lost) : entry.text);
        } catch (...) {
            // Out of memory while laying out the report: that text is lost,
            // the thread goes on.
        }

        hold.lock();
        writing_ = false;
        queuedBytes_ -= entry.text.size();
        ++finishedWrites_;
        // Texts dropped after the last queued one: their report goes out now
        // that the target has taken everything before them.
        if (queue_.empty() && pendingLost_ > 0) {
            queue_.push_back(Entry{{}, pendingLost_});
            pendingLost_ = 0;
        }
        progress_.notify_all();
    }
}

}  // namespace kolvo

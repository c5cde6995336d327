// A TextOutput that holds its writes until the test lets them through, like a
// console that stopped taking output. Keeps every text it was handed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_output.hpp"

namespace kolvo::test {

class BlockingOutput : public TextOutput {
  public:
    // Stopped: every write waits inside until allow() or open().
    void write(std::string_view text) override {
        std::unique_lock<std::mutex> hold(lock_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(hold, [&] { return open_ || permits_ > 0; });
        if (!open_) {
            --permits_;
        }
        --waiting_;
        writes_.emplace_back(text);
        changed_.notify_all();
    }

    // Lets `count` more writes through, then stops again.
    void allow(std::size_t count) {
        const std::lock_guard<std::mutex> hold(lock_);
        permits_ += count;
        changed_.notify_all();
    }

    // Takes output again, for good.
    void open() {
        const std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }

    // Waits until a write is held inside and `done` writes have gone through.
    void waitHeldAfter(std::size_t done) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold,
                      [&] { return waiting_ > 0 && permits_ == 0 && writes_.size() == done; });
    }

    std::vector<std::string> writes() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return writes_;
    }

  private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::size_t waiting_ = 0;
    std::size_t permits_ = 0;
    bool open_ = false;
    std::vector<std::string> writes_;
};

}  // namespace kolvo::test

// A TextOutput that takes every write only after a pause, like a reader that
// is slow but never stops. Keeps the bytes it was handed.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/text_output.hpp"

namespace kolvo::test {

class SlowOutput : public TextOutput {
  public:
    explicit SlowOutput(std::chrono::milliseconds pause) : pause_(pause) {}

    void write(std::string_view text) override {
        std::this_thread::sleep_for(pause_);
        const std::lock_guard<std::mutex> hold(lock_);
        text_ += text;
    }

    std::string text() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return text_;
    }

  private:
    const std::chrono::milliseconds pause_;
    mutable std::mutex lock_;
    std::string text_;
};

}  // namespace kolvo::test

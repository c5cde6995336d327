// TextOutputs that keep what they are given, for tests of console text.
#pragma once

#include <ctime>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/text_output.hpp"

namespace kolvo::test {

class CaptureOutput : public TextOutput {
  public:
    void write(std::string_view text) override {
        const std::lock_guard<std::mutex> hold(lock_);
        writes_.emplace_back(text);
    }

    std::vector<std::string> writes() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return writes_;
    }

    std::string text() const {
        const std::lock_guard<std::mutex> hold(lock_);
        std::string all;
        for (const std::string& w : writes_) {
            all += w;
        }
        return all;
    }

  private:
    mutable std::mutex lock_;
    std::vector<std::string> writes_;
};

// 2024-03-04 07:59:58: the local time at which console tests lay lines out.
inline std::tm fixedLocalTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 7;
    t.tm_min = 59;
    t.tm_sec = 58;
    return t;
}

// An output that hands each byte on by itself, so that two writes running at
// once would interleave unless the writer serialises them.
class BytewiseOutput : public TextOutput {
  public:
    void write(std::string_view text) override {
        for (char c : text) {
            {
                const std::lock_guard<std::mutex> hold(lock_);
                text_ += c;
            }
            std::this_thread::yield();
        }
    }
    std::string text() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return text_;
    }

  private:
    mutable std::mutex lock_;
    std::string text_;
};

// The text without its SGR sequences (ESC [ digits, semicolons or question marks m).
inline std::string withoutSgr(const std::string& text) {
    static const std::regex sgr("\x1b\\[[0-9;?]*m");
    return std::regex_replace(text, sgr, "");
}

// Splits at line feeds; a text ending in a line feed gives a last empty piece.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace kolvo::test

// A TextOutput that keeps every write, for tests of console text.
#pragma once

#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_output.hpp"

namespace kolvo::testing {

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

}  // namespace kolvo::testing

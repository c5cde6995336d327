#include "console/display_width.hpp"

#include <unigbrk.h>
#include <unistr.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_decisions.hpp"
#include "console/console_platform.hpp"
#include "console/east_asian_width.hpp"
#include "console/text_style.hpp"

namespace kolvo {
namespace {

constexpr int kFallbackConsoleWidth = 80;

// The line's characters; each byte that does not start a valid UTF-8
// sequence becomes one U+FFFD.
std::vector<ucs4_t> decode(std::string_view line) {
    std::vector<ucs4_t> out;
    out.reserve(line.size());
    const auto* s = reinterpret_cast<const uint8_t*>(line.data());
    std::size_t left = line.size();
    while (left > 0) {
        ucs4_t c = 0;
        int length = u8_mbtouc(&c, s, left);
        if (length <= 0) {
            c = 0xFFFD;
            length = 1;
        }
        out.push_back(c);
        s += length;
        left -= static_cast<std::size_t>(length);
    }
    return out;
}

int lineWidth(std::string_view line, bool eastAsian) {
    std::string stripped;
    if (line.find("[0m") != std::string_view::npos) {
        stripped = stripSgrSequences(line);
        line = stripped;
    }
    // Plain ASCII needs no cluster analysis.
    if (std::all_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        int width = 0;
        for (char c : line) {
            width += (c >= 0x20 && c != 0x7F) ? 1 : 0;
        }
        return width;
    }
    const std::vector<ucs4_t> chars = decode(line);
    std::vector<char> breaks(chars.size());
    uc_grapheme_breaks(chars.data(), chars.size(), breaks.data());
    int width = 0;
    int clusterWidth = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (breaks[i] != 0) {
            width += clusterWidth;
            clusterWidth = 0;
        }
        if (clusterWidth == 0) {
            clusterWidth = codePointWidth(chars[i], eastAsian);
        }
    }
    return width + clusterWidth;
}

}  // namespace

int displayWidth(std::string_view text) {
    const bool eastAsian = consoleDecisions().eastAsian;
    int widest = 0;
    std::size_t begin = 0;
    while (true) {
        std::size_t end = text.find('\n', begin);
        std::string_view line = text.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        widest = std::max(widest, lineWidth(line, eastAsian));
        if (end == std::string_view::npos) {
            return widest;
        }
        begin = end + 1;
    }
}

int consoleWidth() {
    std::optional<int> width = consoleWindowWidth();
    if (!width || *width <= 0) {
        return kFallbackConsoleWidth;
    }
    return *width;
}

}  // namespace kolvo

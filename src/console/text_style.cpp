#include "console/text_style.hpp"

#include "common/ascii.hpp"
#include "console/console_decisions.hpp"

namespace kolvo {
namespace {

constexpr std::string_view kResetMarker = "[0m";

bool isSgrParameterChar(char c) {
    return isAsciiDigit(c) || c == ';' || c == '?';
}

// Colour off: the plain text, without the sequences already inside it when it
// carries a reset.
std::string plainText(std::string_view text) {
    if (text.find(kResetMarker) != std::string_view::npos) {
        return stripSgrSequences(text);
    }
    return std::string(text);
}

// Every line wrapped in start ... reset, with the start repeated after each
// reset inside the line so the colour carries on past it.
std::string wrapLines(std::string_view start, std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2 * (start.size() + kSgrReset.size()));
    std::size_t lineBegin = 0;
    while (true) {
        std::size_t lineEnd = text.find('\n', lineBegin);
        std::string_view line =
            text.substr(lineBegin, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                     : lineEnd - lineBegin);
        out += start;
        std::size_t pos = 0;
        while (true) {
            std::size_t reset = line.find(kSgrReset, pos);
            if (reset == std::string_view::npos) {
                out += line.substr(pos);
                break;
            }
            out += line.substr(pos, reset - pos);
            out += kSgrReset;
            out += start;
            pos = reset + kSgrReset.size();
        }
        out += kSgrReset;
        if (lineEnd == std::string_view::npos) {
            break;
        }
        out += '\n';
        lineBegin = lineEnd + 1;
    }
    return out;
}

}  // namespace

std::string styleParameters(const TextStyle& style) {
    std::string out;
    for (std::size_t i = 0; i < style.size(); ++i) {
        if (i > 0) {
            out += ';';
        }
        out += std::to_string(style[i]);
    }
    return out;
}

std::string sgrStart(std::string_view parameters) {
    std::string out = "\x1b[";
    out += parameters;
    out += 'm';
    return out;
}

std::string stripSgrSequences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < text.size() && isSgrParameterChar(text[j])) {
                ++j;
            }
            if (j > i + 2 && j < text.size() && text[j] == 'm') {
                i = j + 1;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::string colouredText(int colour, std::string_view text) {
    if (!consoleDecisions().colourOn) {
        return plainText(text);
    }
    return wrapLines(sgrStart(std::to_string(colour)), text);
}

std::string styledText(const TextStyle& style, std::string_view text) {
    if (!consoleDecisions().colourOn) {
        return plainText(text);
    }
    const std::string start = sgrStart(styleParameters(style));
    std::string out = start;
    out += wrapLines(start, text);
    out += kSgrReset;
    return out;
}

}  // namespace kolvo

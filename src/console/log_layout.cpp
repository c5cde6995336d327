#include "console/log_layout.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <utility>

#include "common/local_clock.hpp"
#include "console/console_markup.hpp"
#include "console/display_width.hpp"
#include "console/text_style.hpp"

namespace kolvo {
namespace {

constexpr int kLabelWidth = 5;
constexpr std::string_view kBranch = "\u251C";           // ├
constexpr std::string_view kLastBranch = "\u2514";       // └
constexpr std::string_view kContinuation = "\u2502   ";  // │ and three blanks

struct LevelLook {
    std::string_view label;
    TextStyle style;
};

LevelLook levelLook(int level) {
    switch (level) {
        case kLevelInfo:
            return {"INFO", {1, 32}};
        case kLevelError:
            return {"ERROR", {1, 31}};
        default:
            return {"", {}};
    }
}

std::string timeStamp(const LoggerSettings& settings) {
    const std::tm now = settings.localTime ? settings.localTime() : localTimeNow().fields;
    if (settings.timeFormat.empty()) {
        return {};
    }
    std::string text(64, '\0');
    for (int tries = 0; tries < 6; ++tries) {
        const std::size_t length =
            std::strftime(text.data(), text.size(), settings.timeFormat.c_str(), &now);
        if (length > 0) {
            text.resize(length);
            return text;
        }
        text.resize(text.size() * 4);
    }
    return {};
}

// Length of the UTF-8 sequence at text[at] when it is Unicode white space, else 0.
std::size_t whiteSpaceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned b0 = byte(at);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) {
        return 1;
    }
    if (b0 == 0xC2 && (byte(at + 1) == 0x85 || byte(at + 1) == 0xA0)) {
        return 2;  // U+0085, U+00A0
    }
    if (b0 == 0xE1 && byte(at + 1) == 0x9A && byte(at + 2) == 0x80) {
        return 3;  // U+1680
    }
    if (b0 == 0xE2 && byte(at + 1) == 0x80) {
        const unsigned b2 = byte(at + 2);
        // U+2000..U+200A, U+2028, U+2029, U+202F
        if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) {
            return 3;
        }
    }
    if (b0 == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9F) {
        return 3;  // U+205F
    }
    if (b0 == 0xE3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80) {
        return 3;  // U+3000
    }
    return 0;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    std::size_t start = std::string_view::npos;
    while (at < text.size()) {
        const std::size_t space = whiteSpaceAt(text, at);
        if (space > 0) {
            if (start != std::string_view::npos) {
                found.push_back(text.substr(start, at - start));
                start = std::string_view::npos;
            }
            at += space;
        } else {
            if (start == std::string_view::npos) {
                start = at;
            }
            ++at;
        }
    }
    if (start != std::string_view::npos) {
        found.push_back(text.substr(start));
    }
    return found;
}

// Re-flows the message into lines of at most `available` bytes; a word is never split.
std::string wrapMessage(std::string_view message, int available, const std::string& indent) {
    const std::string lineBreak = "\n" + indent + std::string(kContinuation);
    std::string text;
    std::int64_t room = 0;
    bool first = true;
    for (std::string_view word : words(message)) {
        const auto length = static_cast<std::int64_t>(word.size());
        if (first) {
            first = false;
            room = available - length;
        } else if (room >= length + 1) {
            text += ' ';
            room -= length + 1;
        } else {
            text += lineBreak;
            room = available - length;
        }
        text += word;
    }
    return text;
}

// A value as the line shows it: markup of the program's own rendered, any
// other text as it is (whatever it holds that looks like a tag).
std::string shownValue(const LogValue& value) {
    if (const auto* markup = std::get_if<Markup>(&value)) {
        return renderMarkup(markup->text);
    }
    return valueText(value);
}

}  // namespace

LoggerSettings defaultLoggerSettings() {
    return LoggerSettings{};
}

LoggerSettings programLoggerSettings() {
    LoggerSettings settings = defaultLoggerSettings();
    settings.level = kLevelTrace;
    return settings;
}

std::string layoutLogLine(const LoggerSettings& settings, int level, std::string_view message,
                          const std::vector<LogArgument>& arguments) {
    const int console = settings.consoleWidth ? settings.consoleWidth() : consoleWidth();
    const int width = std::min(settings.maxWidth, console);
    const LevelLook look = levelLook(level);

    // Prefix: grey time stamp, the label filled to five columns in the level's style.
    std::string prefix;
    int stampWidth = 0;
    if (settings.showTime) {
        const std::string stamp = timeStamp(settings);
        stampWidth = displayWidth(stamp);
        prefix += colouredText(90, stamp);
        prefix += ' ';
    }
    std::string label(look.label);
    label.resize(std::max<std::size_t>(label.size(), kLabelWidth), ' ');
    prefix += look.style.empty() ? label : styledText(look.style, label);
    prefix += ' ';

    // Branches stand under the label's third column, continuation lines under the message.
    const std::string indent(static_cast<std::size_t>((settings.showTime ? stampWidth + 1 : 0) + 2),
                             ' ');
    const int available = width - displayWidth(prefix);

    std::string text = std::string(message);
    const bool wrapped = displayWidth(message) > available;
    if (wrapped) {
        text = wrapMessage(message, available, indent);
    }

    std::vector<std::string> parts;
    parts.reserve(arguments.size());
    for (const LogArgument& argument : arguments) {
        // Every key takes the style of its line's level.
        std::string key = argument.key + ": ";
        std::string part = look.style.empty() ? std::move(key) : styledText(look.style, key);
        part += shownValue(argument.value);
        parts.push_back(std::move(part));
    }

    std::string oneLine = prefix + text + ' ';
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            oneLine += ' ';
        }
        oneLine += parts[i];
    }

    std::string entry;
    if (wrapped || displayWidth(oneLine) > width) {
        entry = prefix + text;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            entry += '\n';
            entry += indent;
            entry += i + 1 < parts.size() ? kBranch : kLastBranch;
            entry += ' ';
            entry += parts[i];
        }
    } else {
        entry = std::move(oneLine);
    }
    return entry;
}

}  // namespace kolvo

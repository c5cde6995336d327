// Any message and argument texts at any console width, through the markup pass
// and the log-line layout: no crash, no hang, no laid-out line wider than the
// width except where it holds one unbreakable word, or an argument (which the
// layout never breaks), and no text that opens a tag in a line.
//
// Input: with no NUL byte, the whole input is a message laid out with no
// arguments at a few widths, colour on and off. Otherwise the first byte is
// the console width, the second holds flags (1 colour, 2 East Asian mode,
// 4 error level, 8 no time stamp, 16 values as lists split at 0x01) and the
// rest, split at NUL bytes, is the message and then keys and values in turn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console_logger.hpp"
#include "console/console_markup.hpp"
#include "console/console_startup.hpp"
#include "console/display_width.hpp"
#include "console/text_style.hpp"
#include "property.hpp"
#include "support/capture_output.hpp"

namespace {

using kolvo::LogArgument;
using kolvo::LogValue;

using kolvo::fuzz::fail;

std::vector<std::string> split(std::string_view text, char at) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(at, start);
        pieces.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

int visibleWidth(std::string_view line) {
    return kolvo::displayWidth(kolvo::stripSgrSequences(line));
}

struct Entry {
    int width = 80;
    bool colour = true;
    bool eastAsian = false;
    int level = kolvo::kLevelInfo;
    bool showTime = true;
    std::string message;
    std::vector<LogArgument> arguments;
};

std::string layOut(const Entry& entry, bool colour) {
    kolvo::ConsoleDecisions decisions;
    decisions.colourOn = colour;
    decisions.eastAsian = entry.eastAsian;
    const kolvo::ScopedConsoleDecisions scoped(decisions);
    kolvo::LoggerSettings settings = kolvo::programLoggerSettings();
    settings.localTime = kolvo::test::fixedLocalTime;
    settings.showTime = entry.showTime;
    const int width = entry.width;
    settings.consoleWidth = [width] { return width; };
    const kolvo::ConsoleLogger logger(settings);
    return logger.layout(entry.level, entry.message, entry.arguments);
}

bool startsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

void checkWidths(const Entry& entry, const std::string& laidOut) {
    const int width = entry.width < 80 ? entry.width : 80;
    const std::string label = entry.level == kolvo::kLevelError ? "ERROR " : "INFO  ";
    const std::string prefix = (entry.showTime ? "2024-03-04 07:59:58 " : "") + label;
    const std::string indent(entry.showTime ? 22 : 2, ' ');
    const std::string continuation = indent + "\u2502   ";

    const std::vector<std::string> lines = split(kolvo::stripSgrSequences(laidOut), '\n');
    if (!startsWith(lines.front(), prefix)) {
        fail("first line does not start with the prefix", laidOut);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (i > 0 &&
            (startsWith(line, indent + "\u251C ") || startsWith(line, indent + "\u2514 "))) {
            return;  // arguments in the tree: never broken
        }
        if (visibleWidth(line) <= width) {
            continue;
        }
        std::string_view body = line;
        if (i == 0) {
            body.remove_prefix(prefix.size());
        } else if (startsWith(line, continuation)) {
            body.remove_prefix(continuation.size());
        }
        if (body.find(' ') != std::string_view::npos) {
            fail("line wider than the width holds more than one word", laidOut);
        }
    }
}

// The markup pass never widens a text and, with colour off, adds no escape
// sequence. (One pass: removing tags may leave a "</>" made of the pieces
// around them, for the next pass.)
void checkMarkup(std::string_view text) {
    const auto escapes = [](std::string_view t) { return std::count(t.begin(), t.end(), '\x1b'); };
    for (const bool colour : {false, true}) {
        kolvo::ConsoleDecisions decisions;
        decisions.colourOn = colour;
        const kolvo::ScopedConsoleDecisions scoped(decisions);
        const std::string rendered = kolvo::renderMarkup(text);
        if (text.find("</>") == std::string_view::npos && rendered != text) {
            fail("text without a closing tag changed", std::string(text));
        }
        if (visibleWidth(rendered) > visibleWidth(text)) {
            fail("markup pass widened a text", std::string(text));
        }
        if (!colour && escapes(rendered) > escapes(text)) {
            fail("escape sequence added with colour off", std::string(text));
        }
    }
}

// A text with every "<" a "(": nothing in it reads as a tag.
std::string untagged(std::string text) {
    std::replace(text.begin(), text.end(), '<', '(');
    return text;
}

Entry withoutTags(const Entry& entry) {
    Entry other = entry;
    other.message = untagged(other.message);
    for (LogArgument& argument : other.arguments) {
        argument.key = untagged(argument.key);
        if (auto* text = std::get_if<std::string>(&argument.value)) {
            *text = untagged(*text);
        } else if (auto* list = std::get_if<std::vector<std::string>>(&argument.value)) {
            for (std::string& item : *list) {
                item = untagged(item);
            }
        }
    }
    return other;
}

void checkEntry(const Entry& entry) {
    const std::string laidOut = layOut(entry, entry.colour);
    checkWidths(entry, laidOut);
    // Without markup or escape sequences of their own, the texts lay out the
    // same, column for column, with colour on and off.
    // Texts are data: whatever in them reads as markup is shown as it stands,
    // so they lay out as the same texts with every "<" another character.
    bool plain = entry.message.find('\x1b') == std::string::npos;
    for (const LogArgument& argument : entry.arguments) {
        const std::string value = kolvo::valueText(argument.value);
        plain = plain && argument.key.find('\x1b') == std::string::npos &&
                value.find('\x1b') == std::string::npos;
    }
    if (plain) {
        if (layOut(withoutTags(entry), entry.colour) != untagged(laidOut)) {
            fail("a text opened a tag", laidOut);
        }
        const std::string other = layOut(entry, !entry.colour);
        const std::string& colourOn = entry.colour ? laidOut : other;
        const std::string& colourOff = entry.colour ? other : laidOut;
        if (colourOff.find('\x1b') != std::string::npos) {
            fail("escape sequence with colour off", colourOff);
        }
        if (kolvo::stripSgrSequences(colourOn) != colourOff) {
            fail("colour changes the layout", colourOn + "\n---\n" + colourOff);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkMarkup(input);
    if (input.find('\0') == std::string_view::npos) {
        for (const int width : {80, 40, 20, 1}) {
            Entry entry;
            entry.width = width;
            entry.message = std::string(input);
            checkEntry(entry);
            entry.colour = false;
            checkEntry(entry);
        }
        return 0;
    }
    if (size < 2) {
        return 0;
    }
    Entry entry;
    entry.width = 1 + data[0] % 200;
    const unsigned flags = data[1];
    entry.colour = (flags & 1) != 0;
    entry.eastAsian = (flags & 2) != 0;
    entry.level = (flags & 4) != 0 ? kolvo::kLevelError : kolvo::kLevelInfo;
    entry.showTime = (flags & 8) == 0;
    const bool lists = (flags & 16) != 0;
    const std::vector<std::string> fields = split(input.substr(2), '\0');
    entry.message = fields.front();
    std::vector<LogValue> items;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (lists && i % 2 == 0) {
            items.emplace_back(split(fields[i], '\x01'));
        } else {
            items.emplace_back(fields[i]);
        }
    }
    entry.arguments = kolvo::args(items);
    checkEntry(entry);
    return 0;
}

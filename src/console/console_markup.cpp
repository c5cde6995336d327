// The colour markup pass: <name>body</> pieces in printed text.
#include "console/console_markup.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "common/ascii.hpp"

#include "console/console_decisions.hpp"
#include "console/markup_tables.hpp"
#include "console/text_style.hpp"

namespace kolvo {
namespace {

constexpr std::string_view kClosingTag = "</>";

bool isTagNameChar(char c) {
    return isAsciiAlnum(c) || c == '_' || c == '=' || c == ',' || c == ';';
}

std::string rgbParameters(int selector, RgbColour colour) {
    return std::to_string(selector) + ";2;" + std::to_string(colour.r) + ";" +
           std::to_string(colour.g) + ";" + std::to_string(colour.b);
}

// A colour of an fg= or bg= attribute: a basic name or a CSS keyword.
std::optional<std::string> attributeColour(std::string_view name, bool background) {
    if (auto number = basicColourNumber(name)) {
        return std::to_string(*number + (background ? 10 : 0));
    }
    if (auto rgb = cssColourKeyword(name)) {
        return rgbParameters(background ? 48 : 38, *rgb);
    }
    return std::nullopt;
}

// fg=colour, bg=colour, op=option[,option...], separated by semicolons or
// commas. Anything not understood makes the whole tag yield nothing.
std::optional<std::string> attributeParameters(std::string_view name) {
    std::string parameters;
    std::string key;
    bool any = false;
    auto add = [&](const std::string& part) {
        if (!parameters.empty()) {
            parameters += ';';
        }
        parameters += part;
    };
    std::size_t pos = 0;
    while (pos <= name.size()) {
        std::size_t end = name.find_first_of(";,", pos);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        std::string_view token = name.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty()) {
            continue;
        }
        std::string_view value = token;
        if (std::size_t eq = token.find('='); eq != std::string_view::npos) {
            key = std::string(token.substr(0, eq));
            value = token.substr(eq + 1);
        } else if (key != "op") {
            return std::nullopt;  // only options come several to one attribute
        }
        std::optional<std::string> part;
        if (key == "fg" || key == "bg") {
            part = attributeColour(value, key == "bg");
        } else if (key == "op") {
            if (auto number = textOptionNumber(value)) {
                part = std::to_string(*number);
            }
        }
        if (!part) {
            return std::nullopt;
        }
        add(*part);
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    return parameters;
}

// The parameter text a tag name stands for, if any.
std::optional<std::string> tagParameters(std::string_view rawName) {
    const std::string name = asciiLowerCase(rawName);
    if (auto named = namedMarkupStyle(name)) {
        return std::string(*named);
    }
    if (auto rgb = cssColourKeyword(name)) {
        return rgbParameters(38, *rgb);
    }
    if (name.find('=') != std::string::npos) {
        return attributeParameters(name);
    }
    return std::nullopt;
}

// Length of the tag name starting at text[pos] and closed by '>', or 0.
std::size_t tagNameLength(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && isTagNameChar(text[end])) {
        ++end;
    }
    if (end == pos || end >= text.size() || text[end] != '>') {
        return 0;
    }
    return end - pos;
}

std::string renderPieces(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            break;
        }
        out += text.substr(i, open - i);
        std::size_t nameLength = tagNameLength(text, open + 1);
        if (nameLength == 0) {
            out += '<';
            i = open + 1;
            continue;
        }
        std::size_t bodyBegin = open + 1 + nameLength + 1;
        std::size_t close = text.find(kClosingTag, bodyBegin);
        if (close == std::string_view::npos) {
            // No closing tag after this point: nothing further can form a piece.
            i = open;
            break;
        }
        std::string_view body = text.substr(bodyBegin, close - bodyBegin);
        if (body.empty()) {
            i = close + kClosingTag.size();
            continue;
        }
        std::optional<std::string> parameters = tagParameters(text.substr(open + 1, nameLength));
        if (!parameters) {
            // Not a tag of ours: keep it and look for pieces inside what follows.
            out += text.substr(open, bodyBegin - open);
            i = bodyBegin;
            continue;
        }
        out += sgrStart(*parameters);
        out += body;
        out += kSgrReset;
        i = close + kClosingTag.size();
    }
    if (i < text.size()) {
        out += text.substr(i);
    }
    return out;
}

// Colour off: every tag-like piece removed, "<>" excepted; the bodies stay.
std::string stripTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            std::size_t j = i + 1;
            bool slash = j < text.size() && text[j] == '/';
            if (slash) {
                ++j;
            }
            std::size_t nameBegin = j;
            while (j < text.size() && isTagNameChar(text[j])) {
                ++j;
            }
            if (j < text.size() && text[j] == '>' && (slash || j > nameBegin)) {
                i = j + 1;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace

std::string renderMarkup(std::string_view text) {
    if (text.find(kClosingTag) == std::string_view::npos) {
        return std::string(text);
    }
    if (!consoleDecisions().colourOn) {
        return stripTags(text);
    }
    return renderPieces(text);
}

}  // namespace kolvo

/*
 * Turns seed paths into a flat list of inputs with a parallel list of names. readSeedInputs sends
 * each path, or each regular file of a directory, through one lambda that reads the bytes and
 * either stores them whole or, for a C++ source, splits them with stringLiterals. That scanner
 * walks the text once from front to back and hands each escape to readEscape, which appends to a
 * buffer and returns the position to go on from. A file that cannot be opened sets failure, and no
 * path after that one is started.
 */
#include "seed_inputs.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/ascii.hpp"
#include "support/quoted_text.hpp"

namespace kolvo::fuzz {
namespace {

namespace fs = std::filesystem;

bool isIdentifier(char c) {
    // The cast matters where char is signed: a byte above 0x7F would reach isalnum as a negative
    // number, which is undefined.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Reads the escape after a backslash at source[at - 1]; returns the position after it.
std::size_t readEscape(const std::string& source, std::size_t at, std::string& out) {
    // A backslash that ends the text adds nothing, and the returned position ends the caller's
    // loop.
    if (at >= source.size()) {
        return at;
    }
    const char c = source[at++];
    switch (c) {
        case 'n':
            out += '\n';
            return at;
        case 't':
            out += '\t';
            return at;
        case 'r':
            out += '\r';
            return at;
        case 'a':
            out += '\a';
            return at;
        case 'b':
            out += '\b';
            return at;
        case 'f':
            out += '\f';
            return at;
        case 'v':
            out += '\v';
            return at;
        case 'x': {
            std::uint32_t value = 0;
            // Takes as many hex digits as follow, and the mask below keeps the low byte: \x414
            // gives 0x414 and so the byte 0x14.
            while (at < source.size() && isHexDigit(source[at])) {
                value = value * 16 + static_cast<std::uint32_t>(hexDigitValue(source[at++]));
            }
            out += static_cast<char>(value & 0xFF);
            return at;
        }
        case 'u':
        case 'U': {
            const std::size_t digits = c == 'u' ? 4 : 8;
            const std::uint32_t value =
                static_cast<std::uint32_t>(std::stoul(source.substr(at, digits), nullptr, 16));
            test::appendUtf8(out, value);
            return at + digits;
        }
        default:
            break;
    }
    // An octal escape has at most three digits, the first already in c: \1014 gives 1*64 + 0*8 + 1
    // = 65, an 'A', and leaves the 4 as plain text. \0 also comes through here.
    if (c >= '0' && c <= '7') {
        std::uint32_t value = static_cast<std::uint32_t>(c - '0');
        for (int i = 0; i < 2 && at < source.size() && source[at] >= '0' && source[at] <= '7';
             ++i) {
            value = value * 8 + static_cast<std::uint32_t>(source[at++] - '0');
        }
        out += static_cast<char>(value & 0xFF);
        return at;
    }
    out += c;  // \\ \" \' \?
    return at;
}

// Nothing means the file did not open; an empty file gives an empty string and so still counts as
// an input. Binary mode keeps line endings as they are.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The match is exact and case-sensitive, so a .h or .cc file is taken whole as one input.
bool isSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".hpp";
}

}  // namespace

std::vector<std::string> stringLiterals(const std::string& source) {
    std::vector<std::string> found;
    bool joinable = false;  // only white space since the last literal ended
    std::size_t at = 0;
    while (at < source.size()) {
        const char c = source[at];
        if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
            at = at == std::string::npos ? source.size() : at;
            continue;
        }
        if (source.compare(at, 2, "/*") == 0) {
            at = source.find("*/", at + 2);
            at = at == std::string::npos ? source.size() : at + 2;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++at;
            continue;
        }
        // Character literals are stepped over so that '"' does not open a string. A quote right
        // after a decimal digit, as in 1'000, is a digit separator and falls through as ordinary
        // code.
        if (c == '\'' && (at == 0 || !std::isdigit(static_cast<unsigned char>(source[at - 1])))) {
            std::string ignored;
            for (++at; at < source.size() && source[at] != '\'';) {
                at = source[at] == '\\' ? readEscape(source, at + 1, ignored) : at + 1;
            }
            ++at;
            joinable = false;
            continue;
        }
        if (c == '"') {
            std::string text;
            // The R has already been passed as ordinary code, so it is looked for one character
            // back.
            const bool raw = at > 0 && source[at - 1] == 'R';
            if (raw) {
                const std::size_t open = source.find('(', at);
                // The delimiter between the quote and the parenthesis belongs to the closing mark:
                // R"ab(x)ab" ends at )ab" and a plain )" inside it is text.
                const std::string close = ")" + source.substr(at + 1, open - at - 1) + "\"";
                const std::size_t end = source.find(close, open);
                text = source.substr(open + 1, end - open - 1);
                at = end == std::string::npos ? source.size() : end + close.size();
            } else {
                for (++at; at < source.size() && source[at] != '"';) {
                    if (source[at] == '\\') {
                        at = readEscape(source, at + 1, text);
                    } else {
                        text += source[at++];
                    }
                }
                ++at;
            }
            if (joinable && !found.empty()) {
                found.back() += text;
            } else {
                found.push_back(std::move(text));
            }
            // Left unread, the suffix letters would reach the end of the loop and clear joinable,
            // so "a"sv "b" would become two inputs.
            while (at < source.size() && isIdentifier(source[at])) {
                ++at;  // a suffix such as sv
            }
            joinable = true;
            continue;
        }
        // Any other character ends a run of adjacent literals: "a", "b" gives two inputs because
        // of the comma.
        joinable = false;
        ++at;
    }
    return found;
}

// inputs and names grow together, so names[i] tells where inputs[i] came from. After a failure the
// inputs gathered so far stay in the result, so callers must look at failure first.
SeedInputs readSeedInputs(const std::vector<std::string>& paths) {
    SeedInputs seeds;
    auto add = [&](const fs::path& path) {
        const std::optional<std::string> bytes = readFile(path);
        if (!bytes) {
            seeds.failure = "cannot read " + path.string();
            return;
        }
        if (isSource(path)) {
            for (std::string& literal : stringLiterals(*bytes)) {
                seeds.inputs.push_back(std::move(literal));
                // The number is the count of all inputs so far, not the place within this file:
                // after three earlier inputs, the first literal here is "literal 4".
                seeds.names.push_back(path.string() + " literal " +
                                      std::to_string(seeds.inputs.size()));
            }
            return;
        }
        seeds.inputs.push_back(*bytes);
        seeds.names.push_back(path.string());
    };
    for (const std::string& text : paths) {
        const fs::path path(text);
        std::error_code error;
        // With an error code a missing path gives false instead of throwing; it then goes to add,
        // which reports it as unreadable.
        if (fs::is_directory(path, error)) {
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
            // Directory iteration has no fixed order; sorting keeps the inputs and their numbers
            // the same from run to run.
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                add(file);
            }
        } else {
            add(path);
        }
        if (!seeds.failure.empty()) {
            break;
        }
    }
    return seeds;
}

}  // namespace kolvo::fuzz

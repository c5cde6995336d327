#include "common/redact.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/ascii.hpp"

namespace kolvo {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where a word of a text ends: an address in a message stands between blanks
// or quotes ('...' in the HTTP library's texts, "..." in ours).
constexpr std::string_view kWordEnd = " \t\"'";
// What ends a scheme (or a user name in its place): its ":", or a character
// neither may hold.
constexpr std::string_view kSchemeEnd = ":/?#@[] \t\"'";

// Where an address may begin: at the start of the text or of a word, or after
// "=" ("HTTP_PROXY=...") or an opening bracket.
bool beginsWord(std::string_view text, std::size_t at) {
    if (at == 0)
        return true;
    const char before = text[at - 1];
    return kWordEnd.find(before) != npos || before == '=' || before == '(' || before == '<';
}

// A byte a host may hold as written: letters, digits, "-._~", the
// sub-delimiters and the few more the URL parser lets stand ('"', "<", ">",
// ":" before a port, brackets), and any byte outside ASCII.
bool hostByte(unsigned char c) {
    return c >= 0x80 || isAsciiAlnum(static_cast<char>(c)) ||
           std::string_view("-._~!$&'()*+,;=\"<>:[]").find(static_cast<char>(c)) != npos;
}

// The byte an escape "%XY" at text[at] stands for, or nothing when it is none.
std::optional<unsigned char> escapedByte(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || !isHexDigit(text[at + 1]) || !isHexDigit(text[at + 2]))
        return std::nullopt;
    return static_cast<unsigned char>(hexDigitValue(text[at + 1]) << 4 |
                                      hexDigitValue(text[at + 2]));
}

// Whether a host text holds only what the URL parser lets a host hold: the
// bytes above, escapes of bytes outside ASCII and "%25" before an IPv6 zone;
// a zone may also escape a blank and what a host holds as written.
bool validHostText(std::string_view text, bool zone) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '%') {
            if (!hostByte(c))
                return false;
            continue;
        }
        const std::optional<unsigned char> value = escapedByte(text, i);
        if (!value)
            return false;
        const bool allowed = *value >= 0x80 || text.substr(i, 3) == "%25" ||
                             (zone && (*value == ' ' || hostByte(*value)));
        if (!allowed)
            return false;
        i += 2;
    }
    return true;
}

// ":" and digits, or nothing.
bool validOptionalPort(std::string_view port) {
    return port.empty() ||
           (port.front() == ':' && std::all_of(port.begin() + 1, port.end(), isAsciiDigit));
}

// A host as an address that parses has it, by the URL parser's rules: a name
// or an IPv4 address, or an IPv6 literal in brackets (with a zone after
// "%25"), then nothing or ":" and digits. An empty name ("", ":80", "[]") is
// no host: such an address does not parse. Neither is one that holds what a
// host cannot ("a^b", "%zz", "{x}"): the parser refuses the address.
bool wellFormedHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.rfind(']');
        if (close == npos || close == 1 || !validOptionalPort(host.substr(close + 1)))
            return false;
        const std::string_view inside = host.substr(0, close);
        const std::size_t zone = inside.find("%25");
        if (zone == npos)
            return validHostText(host, false);
        return validHostText(inside.substr(0, zone), false) &&
               validHostText(inside.substr(zone), true) && validHostText(host.substr(close), false);
    }
    const std::size_t colon = host.rfind(':');
    const std::string_view name = host.substr(0, colon);
    if (name.empty() || !validOptionalPort(colon == npos ? std::string_view() : host.substr(colon)))
        return false;
    return validHostText(host, false);
}

// Whether the rest of an address holds an "@" followed by what reads as a
// host of its own: a dotted name or address, or one with a port, or an IPv6
// literal ("/5678@10.0.0.5:1/horn", not "/horn@x?q=a@b").
bool addressAfterAt(std::string_view rest) {
    for (std::size_t at = rest.find('@'); at != npos; at = rest.find('@', at + 1)) {
        const std::string_view after = rest.substr(at + 1);
        const std::string_view host = after.substr(0, after.find_first_of("/?#@"));
        if (wellFormedHost(host) && host.find_first_of(".:[") != npos)
            return true;
    }
    return false;
}

// What the address beginning at `start` holds: the password to hide, as
// [begin, end), and where to look for the next address.
struct Found {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t resume = 0;
};

// How far an address beginning at `start` may reach: to the closing quote
// when it stands in quotes (our "..." escapes a quote inside; the HTTP
// library's '...' does not, so its last quote counts), else to the end.
std::size_t reach(std::string_view text, std::size_t start) {
    const char before = start == 0 ? '\0' : text[start - 1];
    if (before == '"') {
        for (std::size_t at = start; at < text.size(); ++at) {
            if (text[at] == '\\')
                ++at;
            else if (text[at] == '"')
                return at;
        }
    } else if (before == '\'') {
        const std::size_t close = text.rfind('\'');
        if (close != npos && close >= start)
            return close;
    }
    return text.size();
}

std::optional<Found> passwordAt(std::string_view whole, std::size_t start) {
    const std::string_view text = whole.substr(0, reach(whole, start));
    // A scheme, or a user name written without one ("user:password@host"),
    // which a parser takes for a scheme.
    std::size_t pos = start;
    std::size_t schemeColon = text.find_first_of(kSchemeEnd, start);
    if (schemeColon != npos && schemeColon > start && text[schemeColon] == ':') {
        pos = schemeColon + 1;
    } else {
        schemeColon = npos;
    }
    const bool slashes = text.substr(pos, 2) == "//";
    if (!slashes && schemeColon == npos)
        return std::nullopt;  // a path or a plain word, not an address
    const std::size_t lastAt = text.rfind('@');

    if (slashes) {
        pos += 2;
        std::size_t authorityEnd = text.find_first_of("/?#", pos);
        authorityEnd = std::min({authorityEnd, text.find_first_of(kWordEnd, pos), text.size()});
        const std::string_view authority = text.substr(pos, authorityEnd - pos);
        const std::size_t at = authority.rfind('@');
        if (wellFormedHost(at == npos ? authority : authority.substr(at + 1))) {
            // The address parses: its user information is all there is to hide.
            if (at != npos) {
                const std::size_t colon = authority.substr(0, at).find(':');
                if (colon == npos)
                    return Found{0, 0, authorityEnd};
                return Found{pos + colon + 1, pos + at, authorityEnd};
            }
            // "user:1234/5678@10.0.0.5": a password of digits cut short by
            // its "/" reads as a port; hidden when an address follows its "@".
            const std::size_t wordEnd = std::min(text.find_first_of(kWordEnd, pos), text.size());
            if (authority.find(':') == npos ||
                !addressAfterAt(text.substr(authorityEnd, wordEnd - authorityEnd))) {
                return Found{0, 0, authorityEnd};
            }
        }
    }

    // An address that does not parse: after the scheme and its "//", a ":"
    // followed later by an "@" marks a password up to the last "@", since a
    // password may hold "/", "?", "#" and blanks.
    if (lastAt == npos || lastAt < pos)
        return std::nullopt;
    const std::size_t wordEnd = std::min(text.find_first_of(kWordEnd, pos), text.size());
    const std::size_t colon = text.find(':', pos);
    if (colon < std::min(wordEnd, lastAt))
        return Found{colon + 1, lastAt, text.size()};
    // "user:password@host" without a scheme: the user name stood in its place.
    if (!slashes && pos < lastAt && !isBlank(text[pos]))
        return Found{schemeColon + 1, lastAt, text.size()};
    return std::nullopt;
}

}  // namespace

std::string withoutPassword(std::string_view text) {
    if (text.find('@') == npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::optional<Found> found;
        if (beginsWord(text, at))
            found = passwordAt(text, at);
        if (!found) {
            ++at;
            continue;
        }
        if (found->end > found->begin) {
            out.append(text.substr(copied, found->begin - copied));
            out += "***";
            copied = found->end;
        }
        at = std::max(found->resume, at + 1);
    }
    out.append(text.substr(copied));
    return out;
}

std::string addressWithoutPassword(std::string_view address) {
    const std::size_t slashes = address.find("://");
    const std::size_t from = slashes == npos ? 0 : slashes + 3;
    const std::size_t colon = address.find(':', from);
    const std::size_t lastAt = address.rfind('@');
    if (colon == npos || lastAt == npos || lastAt < colon || lastAt < from)
        return withoutPassword(address);
    return std::string(address.substr(0, colon + 1)) + "***" + std::string(address.substr(lastAt));
}

namespace {

// What follows the "//" of an address, or the whole of it without one.
std::string_view afterSlashes(std::string_view address) {
    const std::size_t slashes = address.find("//");
    return slashes == npos ? address : address.substr(slashes + 2);
}

// A byte that continues a word: a piece standing next to one is part of a
// longer word and is left alone.
bool wordByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80 || isAsciiAlnum(c);
}

// The hidden part and its pieces, the longest first.
std::vector<std::string_view> piecesOf(std::string_view hidden) {
    std::vector<std::string_view> pieces{hidden};
    constexpr std::string_view kCuts = ":/?#@; \t";
    for (std::size_t from = 0; from < hidden.size();) {
        const std::size_t end = std::min(hidden.find_first_of(kCuts, from), hidden.size());
        if (end > from && end - from < hidden.size()) {
            pieces.push_back(hidden.substr(from, end - from));
        }
        from = end + 1;
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    return pieces;
}

}  // namespace

bool addressCutAtPassword(std::string_view value, std::string_view comment) {
    if (comment.find('@') != npos) {
        return true;
    }
    const std::string_view rest = afterSlashes(value);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A host after user information, or an IPv6 literal, is one that could be meant.
    if (authority.find('@') != npos || authority.starts_with('[')) {
        return false;
    }
    const std::size_t colon = authority.find(':');
    if (colon == 0 || colon == npos || colon + 1 == authority.size()) {
        return false;
    }
    const std::string_view port = authority.substr(colon + 1);
    return !std::all_of(port.begin(), port.end(), isAsciiDigit);
}

std::string withoutCutAddress(std::string_view text, std::string_view address) {
    const std::string_view hidden = afterSlashes(address);
    if (hidden.empty()) {
        return std::string(text);
    }
    const std::vector<std::string_view> pieces = piecesOf(hidden);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const bool starts = at == 0 || !wordByte(text[at - 1]);
        const auto found = std::find_if(pieces.begin(), pieces.end(), [&](std::string_view piece) {
            const std::size_t end = at + piece.size();
            return starts && text.substr(at, piece.size()) == piece &&
                   (end == text.size() || !wordByte(text[end]));
        });
        if (found == pieces.end()) {
            out += text[at++];
            continue;
        }
        out += "***";
        at += found->size();
    }
    return out;
}

}  // namespace kolvo

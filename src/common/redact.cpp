#include "common/redact.hpp"

#include <algorithm>
#include <optional>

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

// A host as an address that parses has it: a name or an IPv4 address without
// ":", or an IPv6 literal in brackets, then nothing or ":" and digits. An
// empty name ("", ":80", "[]") is no host: such an address does not parse.
bool wellFormedHost(std::string_view host) {
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == npos || close == 1)
            return false;
        port = host.substr(close + 1);
    } else {
        const std::size_t colon = host.find(':');
        if (colon == 0 || host.empty() || host.substr(0, colon).find_first_of("[]") != npos)
            return false;
        port = colon == npos ? std::string_view() : host.substr(colon);
    }
    if (port.empty())
        return true;
    return port.front() == ':' && std::all_of(port.begin() + 1, port.end(), isAsciiDigit);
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

}  // namespace kolvo

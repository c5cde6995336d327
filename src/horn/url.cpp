#include "horn/url.hpp"

#include <algorithm>
#include <utility>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"

namespace kolvo {

namespace {

// Which part of a URL a text belongs to: each part lets other characters
// stand unescaped.
enum class Part { kPath, kHost, kZone, kUserPassword, kFragment };

// The sub-delimiters of RFC 3986: ! $ & ' ( ) * + , ; =
bool isSubDelimiter(unsigned char c) {
    return c != 0 &&
           std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool shouldEscape(unsigned char c, Part part) {
    if (isAsciiAlnum(static_cast<char>(c)))
        return false;
    if (part == Part::kHost || part == Part::kZone) {
        // Sub-delimiters of a registered name, ":" before the port, brackets
        // around an IPv6 literal, and the few left that a host may hold.
        if (isSubDelimiter(c) || c == ':' || c == '[' || c == ']' || c == '<' || c == '>' ||
            c == '"')
            return false;
    }
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '~':
            return false;
        case '$':
        case '&':
        case '+':
        case ',':
        case '/':
        case ':':
        case ';':
        case '=':
        case '?':
        case '@':
            switch (part) {
                case Part::kPath:
                    return c == '?';
                case Part::kUserPassword:
                    return c == '@' || c == '/' || c == '?' || c == ':';
                case Part::kFragment:
                    return false;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    if (part == Part::kFragment) {
        switch (c) {
            case '!':
            case '(':
            case ')':
            case '*':
                return false;
            default:
                break;
        }
    }
    return true;
}

void appendEscape(std::string& out, unsigned char c) {
    out += '%';
    out += kUpperHexDigits[c >> 4];
    out += kUpperHexDigits[c & 0xF];
}

std::string escape(std::string_view text, Part part) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (shouldEscape(c, part)) {
            appendEscape(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

// A query as written, with the bytes a request target cannot carry escaped
// as browsers do: controls, blanks, '"', '<', '>' and every byte outside
// ASCII. Escapes and everything else stay as written, so the request line
// and the Digest "uri" carry one and the same target.
std::string escapeQuery(std::string_view query) {
    std::string out;
    out.reserve(query.size());
    for (char ch : query) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') {
            appendEscape(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

// The reason for a password that cuts the address short.
constexpr const char* kInvalidPassword =
    "invalid password in URL (write \"#\", \"/\" and \"?\" in it as %23, %2F and %3F)";

UrlFault escapeError(std::string_view escape) {
    return {"invalid URL escape " + quoted(escape), UrlFaultKind::kInvalidEscape};
}

// Decodes %-escapes, refusing malformed ones and, in a host, ASCII bytes that
// a host cannot hold (written or escaped).
Result<std::string, UrlFault> unescape(std::string_view text, Part part) {
    const bool hostLike = part == Part::kHost || part == Part::kZone;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return escapeError(text.substr(i, 3));
            }
            const std::string_view seq = text.substr(i, 3);
            const auto value = static_cast<unsigned char>(hexDigitValue(text[i + 1]) << 4 |
                                                          hexDigitValue(text[i + 2]));
            // In a host only non-ASCII bytes may be escaped, and "%25" for
            // the "%" before an IPv6 zone.
            if (part == Part::kHost && value < 0x80 && seq != "%25") {
                return escapeError(seq);
            }
            // A zone may escape what it could hold as written (a blank and
            // bytes outside ASCII too, which are written back escaped).
            if (part == Part::kZone && seq != "%25" && value != ' ' && value < 0x80 &&
                shouldEscape(value, Part::kHost)) {
                return escapeError(seq);
            }
            i += 3;
            continue;
        }
        if (hostLike && c < 0x80 && shouldEscape(c, part)) {
            return UrlFault{"invalid character " + quoted(text.substr(i, 1)) + " in host name",
                            UrlFaultKind::kInvalidHost};
        }
        ++i;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            out += static_cast<char>(hexDigitValue(text[i + 1]) << 4 | hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Whether an escaped text is one that unescaping and escaping again could
// have produced, give or take the characters escaping leaves alone anyway.
bool validEncoded(std::string_view text, Part part) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isSubDelimiter(c) || c == ':' || c == '@' || c == '[' || c == ']' || c == '%')
            continue;
        if (shouldEscape(c, part))
            return false;
    }
    return true;
}

// ":" and digits, or nothing.
bool validOptionalPort(std::string_view port) {
    if (port.empty())
        return true;
    if (port.front() != ':')
        return false;
    return std::all_of(port.begin() + 1, port.end(), isAsciiDigit);
}

bool hasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
}

struct SchemeSplit {
    std::string_view scheme;
    std::string_view rest;
};

// A scheme is a letter followed by letters, digits, "+", "-" and "." up to a
// colon; any other text has none.
Result<SchemeSplit, UrlFault> splitScheme(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isAsciiLetter(c))
            continue;
        if (isAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
            if (i == 0)
                return SchemeSplit{{}, text};
            continue;
        }
        if (c == ':') {
            if (i == 0)
                return UrlFault{"missing protocol scheme", UrlFaultKind::kMissingScheme};
            return SchemeSplit{text.substr(0, i), text.substr(i + 1)};
        }
        return SchemeSplit{{}, text};
    }
    return SchemeSplit{{}, text};
}

Result<std::string, UrlFault> parseHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.rfind(']');
        if (close == std::string_view::npos)
            return UrlFault{"missing ']' in host", UrlFaultKind::kInvalidHost};
        const std::string_view colonPort = host.substr(close + 1);
        if (!validOptionalPort(colonPort)) {
            return UrlFault{"invalid port " + quoted(colonPort) + " after host",
                            UrlFaultKind::kInvalidPort};
        }
        // An IPv6 zone ("%25" and a name) has escaping rules of its own.
        const std::size_t zone = host.substr(0, close).find("%25");
        if (zone != std::string_view::npos) {
            Result<std::string, UrlFault> before = unescape(host.substr(0, zone), Part::kHost);
            if (!before)
                return before;
            Result<std::string, UrlFault> zoneText =
                unescape(host.substr(zone, close - zone), Part::kZone);
            if (!zoneText)
                return zoneText;
            Result<std::string, UrlFault> after = unescape(host.substr(close), Part::kHost);
            if (!after)
                return after;
            return before.value() + zoneText.value() + after.value();
        }
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        const std::string_view colonPort = host.substr(colon);
        if (!validOptionalPort(colonPort)) {
            return UrlFault{"invalid port " + quoted(colonPort) + " after host",
                            UrlFaultKind::kInvalidPort};
        }
    }
    return unescape(host, Part::kHost);
}

bool validUserinfo(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        if (isAsciiAlnum(ch))
            return true;
        return std::string_view("-._:~!$&'()*+,;=%@").find(ch) != std::string_view::npos;
    });
}

Result<void, UrlFault> parseAuthority(std::string_view authority, Url& url) {
    const std::size_t at = authority.rfind('@');
    Result<std::string, UrlFault> host =
        parseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
    if (!host)
        return host.error();
    url.host = std::move(host.value());
    if (at == std::string_view::npos)
        return {};

    const std::string_view userinfo = authority.substr(0, at);
    if (!validUserinfo(userinfo))
        return UrlFault{"invalid userinfo", UrlFaultKind::kInvalidUserinfo};
    url.hasUserInfo = true;
    const std::size_t colon = userinfo.find(':');
    Result<std::string, UrlFault> name = unescape(userinfo.substr(0, colon), Part::kUserPassword);
    if (!name)
        return name.error();
    url.username = std::move(name.value());
    if (colon != std::string_view::npos) {
        // The escape is not quoted back: it is a piece of the password.
        Result<std::string, UrlFault> password =
            unescape(userinfo.substr(colon + 1), Part::kUserPassword);
        if (!password)
            return UrlFault{"invalid URL escape in password", UrlFaultKind::kInvalidEscape};
        url.password = std::move(password.value());
        url.hasPassword = true;
    }
    return {};
}

Result<void, UrlFault> setPath(Url& url, std::string_view escaped) {
    Result<std::string, UrlFault> path = unescape(escaped, Part::kPath);
    if (!path)
        return path.error();
    url.path = std::move(path.value());
    url.rawPath = escape(url.path, Part::kPath) == escaped ? std::string() : std::string(escaped);
    return {};
}

Result<void, UrlFault> setFragment(Url& url, std::string_view escaped) {
    Result<std::string, UrlFault> fragment = unescape(escaped, Part::kFragment);
    if (!fragment)
        return fragment.error();
    url.fragment = std::move(fragment.value());
    url.rawFragment =
        escape(url.fragment, Part::kFragment) == escaped ? std::string() : std::string(escaped);
    return {};
}

// The URL before any "#"; a failure carries the reason alone.
ParsedUrl parseWithoutFragment(std::string_view text) {
    if (hasControlByte(text))
        return UrlFault{"invalid control character in URL", UrlFaultKind::kControlCharacter};
    Url url;
    if (text == "*") {
        url.path = "*";
        return url;
    }
    Result<SchemeSplit, UrlFault> split = splitScheme(text);
    if (!split)
        return split.error();
    url.scheme = asciiLowerCase(split.value().scheme);
    std::string_view rest = split.value().rest;

    if (!rest.empty() && rest.back() == '?' && std::count(rest.begin(), rest.end(), '?') == 1) {
        url.forceQuery = true;
        rest.remove_suffix(1);
    } else if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url.rawQuery = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    if (rest.empty() || rest.front() != '/') {
        if (!url.scheme.empty()) {
            // A rootless path after a scheme: kept as written.
            url.opaque = std::string(rest);
            return url;
        }
        // "host:port/..." without a scheme, or a malformed scheme: refused
        // rather than read as a path.
        if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
            return UrlFault{"first path segment in URL cannot contain colon",
                            UrlFaultKind::kColonInFirstSegment};
        }
    }

    if (rest.substr(0, 2) == "//" && (!url.scheme.empty() || rest.substr(0, 3) != "///")) {
        std::string_view authority = rest.substr(2);
        rest = {};
        if (const std::size_t slash = authority.find('/'); slash != std::string_view::npos) {
            rest = authority.substr(slash);
            authority = authority.substr(0, slash);
        }
        Result<void, UrlFault> parsed = parseAuthority(authority, url);
        if (!parsed)
            return parsed.error();
    } else if (!url.scheme.empty() && !rest.empty() && rest.front() == '/') {
        url.omitHost = true;
    }

    Result<void, UrlFault> path = setPath(url, rest);
    if (!path)
        return path.error();
    return url;
}

UrlFault parseError(std::string_view text, const UrlFault& reason) {
    return {"parse " + quoted(text) + ": " + reason.text, reason.kind};
}

// RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string_view input) {
    std::string output;
    const auto dropLastSegment = [&output] {
        const std::size_t slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        if (input.substr(0, 3) == "../") {
            input.remove_prefix(3);
        } else if (input.substr(0, 2) == "./") {
            input.remove_prefix(2);
        } else if (input.substr(0, 3) == "/./") {
            input.remove_prefix(2);
        } else if (input == "/.") {
            output += '/';
            input = {};
        } else if (input.substr(0, 4) == "/../") {
            input.remove_prefix(3);
            dropLastSegment();
        } else if (input == "/..") {
            dropLastSegment();
            output += '/';
            input = {};
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const std::size_t end = input.find('/', 1);
            output += input.substr(0, end);
            input.remove_prefix(end == std::string_view::npos ? input.size() : end);
        }
    }
    return output;
}

bool hasAuthority(const Url& url) {
    return !url.host.empty() || url.hasUserInfo;
}

bool hasQuery(const Url& url) {
    return url.forceQuery || !url.rawQuery.empty();
}

}  // namespace

std::string Url::hostname() const {
    std::string_view h = host;
    if (const std::size_t colon = h.rfind(':');
        colon != std::string_view::npos && validOptionalPort(h.substr(colon))) {
        h = h.substr(0, colon);
    }
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    return std::string(h);
}

std::string Url::port() const {
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos)
        return {};
    const std::string_view colonPort = std::string_view(host).substr(colon);
    return validOptionalPort(colonPort) ? std::string(colonPort.substr(1)) : std::string();
}

std::string Url::origin() const {
    std::string name = asciiLowerCase(hostname());
    if (name.find(':') != std::string::npos)
        name = "[" + name + "]";
    std::string number = port();
    while (number.size() > 1 && number.front() == '0')
        number.erase(0, 1);
    const bool defaultPort =
        (scheme == "http" && number == "80") || (scheme == "https" && number == "443");
    if (number.empty() || defaultPort)
        return scheme + "://" + name;
    return scheme + "://" + name + ":" + number;
}

std::string Url::escapedPath() const {
    if (!rawPath.empty() && validEncoded(rawPath, Part::kPath)) {
        Result<std::string, UrlFault> decoded = unescape(rawPath, Part::kPath);
        if (decoded && decoded.value() == path)
            return rawPath;
    }
    if (path == "*")
        return "*";
    return escape(path, Part::kPath);
}

std::string Url::escapedFragment() const {
    if (!rawFragment.empty() && validEncoded(rawFragment, Part::kFragment)) {
        Result<std::string, UrlFault> decoded = unescape(rawFragment, Part::kFragment);
        if (decoded && decoded.value() == fragment)
            return rawFragment;
    }
    return escape(fragment, Part::kFragment);
}

std::string Url::requestTarget() const {
    std::string target = opaque;
    if (target.empty()) {
        target = escapedPath();
        if (target.empty())
            target = "/";
    } else if (target.substr(0, 2) == "//") {
        target = scheme + ":" + target;
    }
    if (hasQuery(*this))
        target += "?" + escapeQuery(rawQuery);
    return target;
}

namespace {

std::string write(const Url& url, bool redactPassword) {
    std::string out;
    if (!url.scheme.empty())
        out += url.scheme + ":";
    if (!url.opaque.empty()) {
        out += url.opaque;
    } else {
        if ((!url.scheme.empty() || hasAuthority(url)) &&
            !(url.omitHost && url.host.empty() && !url.hasUserInfo)) {
            if (hasAuthority(url) || !url.path.empty())
                out += "//";
            if (url.hasUserInfo) {
                out += escape(url.username, Part::kUserPassword);
                if (url.hasPassword) {
                    out += ":";
                    // An empty password shows as it is: "***" would claim one.
                    out += redactPassword && !url.password.empty()
                               ? std::string("***")
                               : escape(url.password, Part::kUserPassword);
                }
                out += "@";
            }
            out += escape(url.host, Part::kHost);
        }
        const std::string path = url.escapedPath();
        if (!path.empty() && path.front() != '/' && !url.host.empty())
            out += '/';
        if (out.empty()) {
            // A relative path whose first segment holds a colon would read as a scheme.
            if (std::string_view(path).substr(0, path.find('/')).find(':') != std::string::npos) {
                out += "./";
            }
        }
        out += path;
    }
    if (hasQuery(url))
        out += "?" + escapeQuery(url.rawQuery);
    if (!url.fragment.empty())
        out += "#" + url.escapedFragment();
    return out;
}

}  // namespace

std::string Url::toString() const {
    return write(*this, false);
}

std::string Url::redacted() const {
    // Without a host, what reads as user information lies in the path or
    // further on ("http:///admin:pw@h/"): masked as a text that does not parse.
    if (hostname().empty())
        return withoutPassword(write(*this, true));
    return write(*this, true);
}

namespace {

// The parser itself; a failure carries the reason alone, and `inFragment`
// tells whether the fault lies after the first "#".
ParsedUrl parseForReason(std::string_view text, bool& inFragment) {
    const std::size_t hash = text.find('#');
    ParsedUrl url = parseWithoutFragment(text.substr(0, hash));
    inFragment = false;
    if (!url || hash == std::string_view::npos)
        return url;
    Result<void, UrlFault> fragment = setFragment(url.value(), text.substr(hash + 1));
    if (!fragment) {
        inFragment = true;
        return fragment.error();
    }
    return url;
}

// The text an error shows: cut at its first "#" when the fault lies before it.
std::string_view shownText(std::string_view text, bool inFragment) {
    return inFragment ? text : text.substr(0, text.find('#'));
}

}  // namespace

ParsedUrl parseUrl(std::string_view text) {
    bool inFragment = false;
    ParsedUrl url = parseForReason(text, inFragment);
    if (url)
        return url;
    const std::string hidden = withoutPassword(text);
    if (hidden == text)
        return parseError(shownText(text, inFragment), url.error());
    // A password may hold what cuts the address short ("#", "/", "?"), and a
    // reason may quote a piece of it (invalid port ":se"): the error is the one
    // of the text with the password hidden, or, when that parses, the fault lay
    // in the password, and a reason that quotes a piece of the text gives way
    // to one that quotes nothing.
    ParsedUrl again = parseForReason(hidden, inFragment);
    if (!again)
        return parseError(shownText(hidden, inFragment), again.error());
    const bool quotes = url.error().text.find('"') != std::string::npos;
    return parseError(
        shownText(hidden, false),
        quotes ? UrlFault{kInvalidPassword, UrlFaultKind::kInvalidPassword} : url.error());
}

ParsedUrl resolveReference(const Url& base, std::string_view reference) {
    ParsedUrl parsed = parseUrl(reference);
    if (!parsed)
        return parsed;
    const Url& ref = parsed.value();
    Url target = ref;

    if (!ref.scheme.empty()) {
        if (ref.opaque.empty())
            setPath(target, removeDotSegments(ref.escapedPath()));
        return target;
    }
    target.scheme = base.scheme;
    if (hasAuthority(ref)) {
        setPath(target, removeDotSegments(ref.escapedPath()));
        return target;
    }

    target.hasUserInfo = base.hasUserInfo;
    target.username = base.username;
    target.hasPassword = base.hasPassword;
    target.password = base.password;
    target.host = base.host;
    target.omitHost = base.omitHost;
    const std::string refPath = ref.escapedPath();
    if (refPath.empty()) {
        if (!base.opaque.empty()) {
            target.opaque = base.opaque;
        } else {
            setPath(target, base.escapedPath());
        }
        if (!hasQuery(ref)) {
            target.forceQuery = base.forceQuery;
            target.rawQuery = base.rawQuery;
        }
        return target;
    }
    if (refPath.front() == '/') {
        setPath(target, removeDotSegments(refPath));
        return target;
    }
    // RFC 3986, section 5.2.3: merge with the base path.
    const std::string basePath = base.escapedPath();
    std::string merged;
    if (hasAuthority(base) && basePath.empty()) {
        merged = "/" + refPath;
    } else {
        const std::size_t slash = basePath.rfind('/');
        merged =
            (slash == std::string::npos ? std::string() : basePath.substr(0, slash + 1)) + refPath;
    }
    setPath(target, removeDotSegments(merged));
    return target;
}

}  // namespace kolvo

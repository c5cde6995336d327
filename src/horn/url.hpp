// URLs as the horn request uses them: parsing, the request target, writing out.
#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace kolvo {

struct Url {
    std::string scheme;    // lower case
    std::string opaque;    // set when the text after "scheme:" does not start with "/"
    std::string username;  // user information, decoded
    std::string password;
    bool hasUserInfo = false;
    bool hasPassword = false;
    std::string host;     // host or host:port as written, IPv6 literals in brackets
    std::string path;     // decoded path
    std::string rawPath;  // the path as written, when its escaping differs from the default
    bool forceQuery = false;
    std::string rawQuery;     // without "?"
    std::string fragment;     // never sent
    std::string rawFragment;  // the fragment as written, when its escaping differs from the default
    bool omitHost = false;    // "scheme:/path": written back without "//"

    // Host without port; an IPv6 literal without its brackets.
    std::string hostname() const;
    // Port text, empty when the URL gives none.
    std::string port() const;
    // Scheme, host and port as one text ("http://10.0.0.5:8080"): the host in
    // lower case, the port without leading zeros and left out when it is the
    // scheme's default. Two URLs with the same origin reach the same server.
    std::string origin() const;
    // The path with its escapes: rawPath when it still stands for path, else the default.
    std::string escapedPath() const;
    // The fragment with its escapes, likewise.
    std::string escapedFragment() const;
    // Path with its escapes ("/" when empty), plus "?" and the query, with
    // blanks, controls, '"', '<', '>' and bytes outside ASCII in it escaped.
    std::string requestTarget() const;
    // The URL written out.
    std::string toString() const;
    // The URL written out with the password of any user information replaced
    // by "***"; without a host, masked as withoutPassword masks any text.
    std::string redacted() const;
};

// What the parser found wrong with a URL text: callers choose on the kind,
// the text is for people.
enum class UrlFaultKind {
    kControlCharacter,     // a control byte anywhere in the text
    kMissingScheme,        // a ":" first ("://host/horn")
    kColonInFirstSegment,  // no scheme, and a ":" before the first "/" ("host:80/horn")
    kInvalidHost,          // a host holding what no host can, or a "[" without its "]"
    kInvalidPort,          // after the host, ":" followed by other than digits
    kInvalidEscape,        // a "%" not followed by two hex digits, or an escape there may be none
    kInvalidUserinfo,      // user information holding what it cannot
    kInvalidPassword,      // a password that cuts the address short ("#", "/" or "?" in it)
};

struct UrlFault {
    std::string text;
    UrlFaultKind kind = UrlFaultKind::kInvalidEscape;
};

using ParsedUrl = Result<Url, UrlFault>;

// Parses a URL text. The error text reads: parse "<text>": <reason>, the text
// cut at its first "#" when the fault lies before it, and any password in it
// shown as "***". Reasons: "invalid control character in URL", "missing
// protocol scheme", "first path segment in URL cannot contain colon",
// "invalid character "<c>" in host name", "missing ']' in host", "invalid port
// "<:port>" after host", "invalid URL escape "<%xy>"", "invalid URL escape in
// password", "invalid userinfo", and "invalid password in URL (write "#", "/"
// and "?" in it as %23, %2F and %3F)".
ParsedUrl parseUrl(std::string_view text);

// Resolves a Location value against the URL of the request it answered
// (RFC 3986, section 5.2); the error is the parser's, for the Location text.
ParsedUrl resolveReference(const Url& base, std::string_view reference);

}  // namespace kolvo

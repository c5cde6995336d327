// Any text as a URL or as a Location reference: parsing and resolving must
// neither crash nor hang, and what they give must survive being written out:
// the written URL parses again into the same parts, and its redacted form
// never shows the password.
//
// Input: a URL text, or a base URL and a reference separated by a line feed
// (neither may hold one). A single text is also resolved against a fixed base
// and, as a base, used to resolve a fixed reference.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "horn/url.hpp"
#include "property.hpp"

namespace {

using kolvo::ParsedUrl;
using kolvo::Url;

using kolvo::fuzz::fail;

// The first part in which two URLs differ, or nothing.
const char* differingPart(const Url& a, const Url& b) {
    const struct {
        const char* name;
        bool same;
    } parts[] = {
        {"scheme", a.scheme == b.scheme},
        {"opaque", a.opaque == b.opaque},
        {"user information", a.username == b.username && a.password == b.password &&
                                 a.hasUserInfo == b.hasUserInfo && a.hasPassword == b.hasPassword},
        {"host", a.host == b.host},
        {"path", a.path == b.path && a.escapedPath() == b.escapedPath()},
        // The query is compared as it is sent (in the request target below):
        // writing escapes the bytes a request target cannot carry.
        {"fragment", a.fragment == b.fragment},
        {"request target", a.requestTarget() == b.requestTarget()},
    };
    for (const auto& part : parts) {
        if (!part.same) {
            return part.name;
        }
    }
    return nullptr;
}

// The URL written out parses again into the same parts and writes out the same.
void checkRoundTrip(const Url& url) {
    const std::string written = url.toString();
    ParsedUrl again = kolvo::parseUrl(written);
    if (!again) {
        fail("written URL does not parse", written + "] [" + again.error().text);
    }
    if (const char* part = differingPart(url, again.value())) {
        fail("written URL parses into another", written + "] [" + part);
    }
    if (again.value().toString() != written) {
        fail("written URL writes out differently", written);
    }
    // A password never shows: the redacted form is the same whatever the
    // password. An address with a valid host (one with a name) and no
    // password shows unchanged; without one, the text rule may hide more.
    Url otherPassword = url;
    otherPassword.password = url.password.empty() ? "" : "x";
    if (otherPassword.redacted() != url.redacted()) {
        fail("redacted form shows the password", written);
    }
    if (!url.hasPassword && !url.hostname().empty() && url.redacted() != written) {
        fail("redacted form differs without a password", written);
    }
    const std::string target = url.requestTarget();
    if (target.empty() || target.find('#') != std::string::npos) {
        fail("request target empty or holds a fragment", target);
    }
}

// A hierarchical path resolved from a reference's path holds no "." or ".." segment.
void checkNoDotSegments(const Url& url) {
    if (!url.opaque.empty()) {
        return;
    }
    const std::string path = url.escapedPath();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view segment = std::string_view(path).substr(start, end - start);
        if (segment == "." || segment == "..") {
            fail("resolved path keeps a dot segment", path);
        }
        start = end + 1;
    }
}

// Only bases with a host are resolved against: the client follows a Location
// only from a URL it has sent, and it sends none without a host. (Against a
// base without one, a resolved path beginning with "//" would write out as a
// host.)
void checkResolve(std::string_view base, std::string_view reference) {
    ParsedUrl parsedBase = kolvo::parseUrl(base);
    if (!parsedBase || parsedBase.value().host.empty()) {
        return;
    }
    ParsedUrl resolved = kolvo::resolveReference(parsedBase.value(), reference);
    if (!resolved) {
        // The error is the parser's for the reference text.
        ParsedUrl direct = kolvo::parseUrl(reference);
        if (direct || direct.error().text != resolved.error().text) {
            fail("resolve error is not the parser's", resolved.error().text);
        }
        return;
    }
    // A reference without a path keeps the base's path as it stands.
    if (!kolvo::parseUrl(reference).value().escapedPath().empty()) {
        checkNoDotSegments(resolved.value());
    }
    // A reference with a scheme and no host ("http:/..//h") resolves to a URL
    // the client refuses to send ("no host in request URL"); its path may begin
    // with "//" and then writes out as if naming a host, so it is not compared.
    if (!resolved.value().host.empty()) {
        checkRoundTrip(resolved.value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    if (split != std::string_view::npos) {
        checkResolve(input.substr(0, split), input.substr(split + 1));
        return 0;
    }
    // Only URLs with a host are requested ("no host in request URL" otherwise).
    // Without a host, a path beginning with "//" (from "%2F", say) would write
    // out as naming one, so such URLs are not compared.
    ParsedUrl url = kolvo::parseUrl(input);
    if (url && !url.value().host.empty()) {
        checkRoundTrip(url.value());
    } else if (!url && url.error().text.rfind("parse \"", 0) != 0) {
        fail("parse error without its label", url.error().text);
    }
    checkResolve("http://a/b/c/d;p?q", input);
    checkResolve(input, "../g?y#s");
    return 0;
}

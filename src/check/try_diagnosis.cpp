#include "check/try_diagnosis.hpp"
#include "common/ascii.hpp"

#include <string_view>

#include "findings/name_match.hpp"
#include "horn/digest_challenge.hpp"
#include "horn/http_client.hpp"

namespace kolvo {
namespace {

struct Rule {
    std::string_view needle;  // found in the failure's text
    std::string_view cause;
    std::string_view remedy;
};

constexpr std::string_view kCertificateName = "the certificate was made for another name";
constexpr std::string_view kCertificateNameRemedy =
    "use in url the host name the certificate names";
constexpr std::string_view kUntrusted =
    "the horn's HTTPS certificate is not from an authority this machine trusts";
constexpr std::string_view kUntrustedRemedy =
    "add the horn's authority to the system's trusted store (docs/running.md, HTTPS and "
    "certificates); Kolvo never skips the check";
constexpr std::string_view kClosed =
    "the horn closed the connection without answering: often https and http mixed up, or a "
    "horn that dislikes the request";
constexpr std::string_view kClosedRemedy = "check http or https and the port in url";

// Failures without an answer, by the words of their text; the first rule that
// matches decides.
constexpr Rule kFailureRules[] = {
    {"connection refused",
     "the horn's address answered, but nothing listens on that port: wrong port, horn service "
     "down, or a firewall rejecting",
     "check the port in url and that the horn's web service is on"},
    {"Timeout was reached",
     "no answer to the connection for 30 s: horn switched off, wrong IP address, not routable "
     "from this machine, or a firewall dropping packets",
     "check that the horn is on and that this machine reaches its address"},
    {"Could not resolve", "the host name is unknown to DNS (or to the proxy)",
     "check the spelling, or use the IP address"},
    {"Couldn't connect to server",
     "the connection failed for another reason than a refusal, typically no route from this "
     "machine to the horn's network",
     "check the network between this machine and the horn"},
    {"no alternative certificate subject name", kCertificateName, kCertificateNameRemedy},
    {"SEC_E_WRONG_PRINCIPAL", kCertificateName, kCertificateNameRemedy},
    {"SEC_E_UNTRUSTED_ROOT", kUntrusted, kUntrustedRemedy},
    {"certificate", kUntrusted, kUntrustedRemedy},
    {"TLS handshake timeout",
     "the TLS handshake took over 10 s: an overloaded horn, or not an "
     "HTTPS port",
     "check the port, and http or https in url"},
    {"wrong version number", "the horn does not speak TLS on that port", kClosedRemedy},
    {"timeout awaiting the answer's head",
     "the horn accepted the request but did not answer within 30 s",
     "check the horn, and the path in url"},
    {"timeout reading the answer body", "the answer started but did not finish within 30 s",
     "check the horn"},
    {"Empty reply from server", kClosed, kClosedRemedy},
    {"Connection reset by peer", kClosed, kClosedRemedy},
    {"Recv failure", kClosed, kClosedRemedy},
    {"CONNECT tunnel failed", "the proxy refused to connect to the horn",
     "let the horn's address bypass the proxy (NO_PROXY), or use a proxy that lets it through"},
};

constexpr std::string_view kSpokenDigest =
    "set the horn to HTTP Digest authentication with MD5, SHA-256, SHA-512 or SHA-512-256 and "
    "qop auth";

// What one "WWW-Authenticate" value asks for, in a few words.
std::string askedFor(const std::string& value) {
    const std::string_view text = trimBlanks(value);
    const std::string_view scheme = text.substr(0, text.find_first_of(" \t,"));
    if (!text.starts_with("Digest ")) {
        if (unicodeLower(scheme) == "digest") {
            return "Digest written \"" + std::string(scheme) + "\" (Kolvo takes only \"Digest\")";
        }
        return std::string(scheme) + " authentication";
    }
    Result<DigestChallenge> challenge = parseDigestParameters(text.substr(7));
    if (!challenge) {
        return "Digest";
    }
    const DigestChallenge& digest = challenge.value();
    if (isUsableDigestChallenge(digest)) {
        return "Digest";
    }
    DigestChallenge withoutQop = digest;
    withoutQop.qop.reset();
    if (!isUsableDigestChallenge(withoutQop)) {
        return "Digest with algorithm " + digest.algorithm;
    }
    std::string qop;
    for (const std::string& entry : *digest.qop) {
        qop += (qop.empty() ? "" : ",") + entry;
    }
    return "Digest with qop \"" + qop + "\"";
}

Diagnosis unauthorized(const SeenExchange& last) {
    if (last.withCredentials) {
        return {"the horn refused the user name or password",
                "check username and password in the configuration file (letter case; a # or "
                "blank that YAML cut off: quote the value)"};
    }
    const DigestChallengeSearch search = findDigestChallenge(last.challenges);
    if (search.failure) {
        return {
            "the horn's Digest challenge (WWW-Authenticate) is malformed; the horn's "
            "firmware is at fault",
            "update the horn's firmware, or ask its maker"};
    }
    if (last.challenges.empty()) {
        return {
            "the horn refused the request and named no way to authenticate (no "
            "WWW-Authenticate field)",
            std::string(kSpokenDigest)};
    }
    std::string asked;
    for (const std::string& value : last.challenges) {
        const std::string what = askedFor(value);
        if (asked.find(what) == std::string::npos) {
            asked += (asked.empty() ? "" : " or ") + what;
        }
    }
    return {"the horn asks for " + asked + ", which Kolvo does not speak",
            std::string(kSpokenDigest)};
}

Diagnosis answered(const SeenExchange& last, bool proxied) {
    const int status = last.status;
    if (status == 401) {
        return unauthorized(last);
    }
    if (status == 407) {
        return {"a proxy asks for credentials of its own",
                "let the horn's address bypass the proxy (NO_PROXY), or use a proxy that lets it "
                "through",
                true};
    }
    if (status == 403) {
        return {"the account may not trigger the horn",
                "give the user the right to trigger the horn, or use another account"};
    }
    if (status == 404) {
        return {"wrong path in url", "check the path of the horn's trigger endpoint"};
    }
    if (status >= 300 && status < 400) {
        return {
            "the horn sends Kolvo elsewhere: ten redirects in a row, or a redirect without "
            "a Location",
            "use the final address in url"};
    }
    if (proxied && (status == 502 || status == 503 || status == 504)) {
        return {"the proxy could not reach the horn",
                "let the horn's address bypass the proxy (NO_PROXY)", true};
    }
    if (status >= 500) {
        return {"a fault in the horn", "check the horn, then try again"};
    }
    return {"any answer other than 200 counts as a failure",
            "use the address at which the horn answers 200"};
}

Diagnosis notAnswered(const std::string& failure, bool proxied) {
    for (const Rule& rule : kFailureRules) {
        if (failure.find(rule.needle) != std::string::npos) {
            return {std::string(rule.cause), std::string(rule.remedy), proxied};
        }
    }
    return {"the HTTP library's own words above", "see the horn request errors in docs/messages.md",
            proxied};
}

// Nothing reached the horn: the address itself is at fault.
Diagnosis notSent(const std::string& url) {
    if (url.empty()) {
        return {"url is missing or empty in the configuration file",
                "write the horn's address under horn, as url"};
    }
    Result<HttpRequest> request = newRequest("GET", url);
    if (!request) {
        if (request.error().text.ends_with("first path segment in URL cannot contain colon")) {
            return {"the scheme is missing before the address", "write http:// before it"};
        }
        return {"the address is not a URL: a typing error",
                "correct the address; a literal % is written %25"};
    }
    const Url& parsed = request.value().url;
    if (parsed.scheme != "http" && parsed.scheme != "https") {
        return {
            "the scheme is neither http nor https (without http:// a host name is taken for "
            "the scheme)",
            "write the address with http:// or https://"};
    }
    return {"the address names no host", "write the horn's host name or IP address after http://"};
}

}  // namespace

bool hornSounded(const TryFacts& facts) {
    return !facts.exchanges.empty() && facts.exchanges.back().status == 200;
}

std::optional<Diagnosis> diagnoseTry(const TryFacts& facts) {
    if (hornSounded(facts)) {
        return std::nullopt;
    }
    if (facts.exchanges.empty()) {
        return notSent(facts.url);
    }
    const SeenExchange& last = facts.exchanges.back();
    const bool proxied = !facts.proxy.empty();
    if (last.status == 0) {
        return notAnswered(last.failure, proxied);
    }
    return answered(last, proxied);
}

}  // namespace kolvo

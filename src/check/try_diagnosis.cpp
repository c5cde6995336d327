/*
 * Explains a failed try from the exchanges seen, as a likely cause and a remedy. diagnoseTry goes
 * from the coarse to the fine: with no exchange the address itself is examined (notSent), a
 * missing answer or a specific kind of failure is explained by that kind (byKind), and otherwise
 * the last answer's status decides (answered), with 401 taken apart further by unauthorized. Only
 * the last exchange is judged, since the ones before it led up to it. Everything comes from
 * TryFacts and fixed limits, so no state is shared between calls.
 */
#include "check/try_diagnosis.hpp"

#include <string_view>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"
#include "common/request_time_limit.hpp"
#include "findings/name_match.hpp"
#include "horn/curl_transport.hpp"
#include "horn/digest_challenge.hpp"
#include "horn/http_client.hpp"

namespace kolvo {
namespace {

constexpr std::string_view kClosedRemedy = "check http or https and the port in url";
constexpr std::string_view kProxyRemedy =
    "let the horn's address bypass the proxy (NO_PROXY), or use a proxy that lets it through";

// The limits the process transport works with.
const TransportLimits kLimits{};

// A failure without an answer, by its kind.
Diagnosis byKind(FailureKind kind, bool proxied) {
    switch (kind) {
        case FailureKind::kRefused:
            return {
                "the horn's address answered, but nothing listens on that port: wrong port, "
                "horn service down, or a firewall rejecting",
                "check the port in url and that the horn's web service is on", proxied};
        case FailureKind::kUnresolved:
            return {"the host name is unknown to DNS (or to the proxy)",
                    "check the spelling, or use the IP address", proxied};
        case FailureKind::kUnreachable:
            return {
                "the connection failed for another reason than a refusal, typically no "
                "route from this machine to the horn's network",
                "check the network between this machine and the horn", proxied};
        // The durations in these texts are made from the limits themselves, so a changed limit
        // shows up in the message without an edit here.
        case FailureKind::kConnectTimeout:
            return {"no answer to the connection within " + durationText(kLimits.connect) +
                        " (the connect timeout): horn switched off, wrong IP address, not "
                        "routable from this machine, or a firewall dropping packets",
                    "check that the horn is on and that this machine reaches its address", proxied};
        case FailureKind::kTlsHandshakeTimeout:
            return {"the TLS handshake took over " + durationText(kLimits.tlsHandshake) +
                        ": an overloaded horn, or not an HTTPS port",
                    "check the port, and http or https in url", proxied};
        case FailureKind::kTlsFailed:
            return {"the TLS handshake failed: the horn does not speak TLS on that port",
                    std::string(kClosedRemedy), proxied};
        case FailureKind::kAnswerHeadTimeout:
            return {"the horn accepted the request but did not answer within " +
                        durationText(kLimits.answerHead),
                    "check the horn, and the path in url", proxied};
        case FailureKind::kCertificateName:
            return {"the certificate was made for another name",
                    "use in url the host name the certificate names", proxied};
        case FailureKind::kUntrustedCertificate:
            return {"the horn's HTTPS certificate is not from an authority this machine trusts",
                    "add the horn's authority to the system's trusted store (docs/running.md, "
                    "HTTPS and certificates); Kolvo never skips the check",
                    proxied};
        case FailureKind::kClosedWithoutAnswer:
            return {
                "the horn closed the connection without answering: often https and http "
                "mixed up, or a horn that dislikes the request",
                std::string(kClosedRemedy), proxied};
        case FailureKind::kProxyTunnelRefused:
            return {"the proxy refused to connect to the horn", std::string(kProxyRemedy), proxied};
        // This kind and the deadline leave concernsProxy false even behind a proxy: they describe
        // the whole chain of requests, not the link to the proxy.
        case FailureKind::kTooManyRedirects:
            return {"the horn sends Kolvo elsewhere " + std::to_string(kMaxRequestsPerChain) +
                        " times in a row, the most one horn request follows",
                    "use the final address in url"};
        case FailureKind::kDeadline:
            return {"the horn gave no final answer within " + durationText(kRequestTimeLimit) +
                        ", the limit of a whole horn request (redirects and the Digest "
                        "exchange included)",
                    "check the horn: it answers very slowly, or keeps redirecting"};
        // Leaves the switch for the general text below, which also serves an exchange without an
        // answer and without a known kind.
        case FailureKind::kOther:
            break;
    }
    return {"the cause on the error line above", "see the horn request errors in docs/messages.md",
            proxied};
}

// "MD5, SHA-256, SHA-512 or SHA-512-256".
std::string answeredAlgorithms() {
    std::string list;
    for (std::size_t i = 0; i < kDigestAlgorithms.size(); ++i) {
        if (i > 0) {
            // The last name is joined with "or", the ones between with a comma. The names come
            // from the table, so the text follows it when an algorithm is added.
            list += i + 1 == kDigestAlgorithms.size() ? " or " : ", ";
        }
        list += kDigestAlgorithms[i].name;
    }
    return list;
}

std::string spokenDigest() {
    return "set the horn to HTTP Digest authentication with " + answeredAlgorithms() +
           " and qop auth";
}

// An address from the horn's answers as a line shows it.
std::string shownAddress(const std::string& address) {
    return visibleControls(withoutPassword(address));
}

// What one "WWW-Authenticate" value asks for, in a few words.
std::string askedFor(const std::string& value) {
    const std::string_view text = trimBlanks(value);
    // The scheme ends at the first blank, tab or comma; without one, substr takes the whole text.
    const std::string_view scheme = text.substr(0, text.find_first_of(" \t,"));
    // The match is exact, letter case and blank included. A value such as "digest realm=x"
    // therefore fails here and is reported below with the spelling the horn used.
    if (!text.starts_with("Digest ")) {
        if (unicodeLower(scheme) == "digest") {
            return "Digest written \"" + visibleControls(scheme) +
                   "\" (Kolvo takes only \"Digest\")";
        }
        return visibleControls(scheme) + " authentication";
    }
    // Skips the 7 characters of "Digest ", leaving the parameters.
    Result<DigestChallenge> challenge = parseDigestParameters(text.substr(7));
    if (!challenge) {
        return "Digest";
    }
    const DigestChallenge& digest = challenge.value();
    if (isUsableDigestChallenge(digest)) {
        return "Digest";
    }
    // Finds which part makes the challenge unusable by judging a copy without qop. If the copy is
    // unusable too, the algorithm is named; if it becomes usable, qop was the obstacle. MD5 with
    // only "auth-int" offered, for example, ends as: Digest with qop "auth-int".
    DigestChallenge withoutQop = digest;
    withoutQop.qop.reset();
    if (!isUsableDigestChallenge(withoutQop)) {
        return "Digest with algorithm " + visibleControls(digest.algorithm);
    }
    std::string qop;
    // qop has a value here: had it been unset, the copy would equal the original and would have
    // been unusable as well.
    for (const std::string& entry : *digest.qop) {
        qop += (qop.empty() ? "" : ",") + entry;
    }
    return "Digest with qop \"" + visibleControls(qop) + "\"";
}

Diagnosis unauthorized(const SeenExchange& last, const std::string& configured) {
    // Has to come first: once credentials were sent, the challenge in the answer no longer
    // explains the refusal.
    if (last.withCredentials) {
        return {"the horn refused the user name or password",
                "check username and password in the configuration file (letter case; a # or "
                "blank that YAML cut off: quote the value)"};
    }
    const DigestChallengeSearch search = findDigestChallenge(last.challenges);
    ParsedUrl asked = parseUrl(configured);
    if (search.usable && asked && asked.value().origin() != last.url.origin()) {
        // The Digest layer answers the address in url alone; the redirect is the fault.
        const std::string final = shownAddress(last.url.redacted());
        return {"the horn sends Kolvo on to " + final +
                    " (another scheme, host or port), where Kolvo sends no credentials",
                "use the final address in url: " + final};
    }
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
            spokenDigest()};
    }
    std::string wanted;
    for (const std::string& value : last.challenges) {
        const std::string what = askedFor(value);
        // Leaves out a text the list already contains, so two Basic challenges with different
        // realms read as one "Basic authentication". The test is for a substring: a plain "Digest"
        // is also dropped after a longer Digest text.
        if (wanted.find(what) == std::string::npos) {
            wanted += (wanted.empty() ? "" : " or ") + what;
        }
    }
    return {"the horn asks for " + wanted + ", which Kolvo does not speak", spokenDigest()};
}

Diagnosis answered(const SeenExchange& last, const TryFacts& facts, bool proxied) {
    const int status = last.status;
    // The order of these tests matters: single statuses come before the ranges that contain them,
    // and the proxy's 502 to 504 before the general 500 case.
    if (status == 401) {
        return unauthorized(last, facts.url);
    }
    // The status itself speaks of a proxy, so the flag is set whatever `proxied` says.
    if (status == 407) {
        return {"a proxy asks for credentials of its own", std::string(kProxyRemedy), true};
    }
    if (status == 403) {
        return {"the account may not trigger the horn",
                "give the user the right to trigger the horn, or use another account"};
    }
    if (status == 404) {
        return {"wrong path in url", "check the path of the horn's trigger endpoint"};
    }
    if (status >= 300 && status < 400) {
        // A failure that gets this far is of kind kOther, because diagnoseTry hands the specific
        // kinds to byKind. Too many redirects, for example, never arrive here.
        if (facts.failure) {
            // Followed, but the client could not go on from the Location.
            return {"the horn sends Kolvo on to " + shownAddress(last.location) +
                        ", an address Kolvo cannot follow",
                    "use the horn's own address in url"};
        }
        return {"the horn sends Kolvo elsewhere without naming where (no Location)",
                "use the horn's own address in url"};
    }
    // Without a proxy the same statuses come from the horn and fall through to the next test.
    if (proxied && (status == 502 || status == 503 || status == 504)) {
        return {"the proxy could not reach the horn",
                "let the horn's address bypass the proxy (NO_PROXY)", true};
    }
    if (status >= 500) {
        return {"a fault in the horn", "check the horn, then try again"};
    }
    // Takes the rest, such as 204 or 400: success means exactly 200, not the whole 2xx range.
    return {"any answer other than 200 counts as a failure",
            "use the address at which the horn answers 200"};
}

// Nothing reached the horn: the address itself is at fault.
Diagnosis notSent(const std::string& url) {
    if (url.empty()) {
        return {"url is missing or empty in the configuration file",
                "write the horn's address under horn, as url"};
    }
    Result<HttpRequest, UrlFault> request = newRequest(url);
    if (!request) {
        // The same fault in an address that does contain "://" is treated as a typing error, since
        // a scheme was evidently meant.
        if (request.error().kind == UrlFaultKind::kColonInFirstSegment &&
            url.find("://") == std::string::npos) {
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
    // Reached by elimination: the address parsed and its scheme is accepted, yet nothing was sent.
    return {"the address names no host", "write the horn's host name or IP address after http://"};
}

}  // namespace

// The last status alone counts, so a 401 followed by a 200, the usual Digest exchange, is a
// success.
bool hornSounded(const TryFacts& facts) {
    return !facts.exchanges.empty() && facts.exchanges.back().status == 200;
}

std::optional<Diagnosis> diagnoseTry(const TryFacts& facts) {
    if (hornSounded(facts)) {
        return std::nullopt;
    }
    // Must stay ahead of the call to back(), which needs at least one exchange.
    if (facts.exchanges.empty()) {
        return notSent(facts.url);
    }
    const SeenExchange& last = facts.exchanges.back();
    const bool proxied = !last.proxy.empty();
    // A specific kind wins even when an answer came: a last 302 with kTooManyRedirects is
    // explained by the redirects. For kOther the status says more, so it is used whenever there is
    // one.
    if (last.status == 0 || (facts.failure && *facts.failure != FailureKind::kOther)) {
        return byKind(facts.failure.value_or(FailureKind::kOther), proxied);
    }
    return answered(last, facts, proxied);
}

}  // namespace kolvo

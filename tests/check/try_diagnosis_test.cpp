// The likely cause and the remedy after a failed --try, from what the Digest
// layer saw go by and the kind of the request's failure.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/try_diagnosis.hpp"
#include "horn/http_client.hpp"

namespace kolvo {
namespace {

const std::string kUrl = "http://192.168.1.50/api/horn";
// A challenge Kolvo can answer: the scheme written "Digest", qop "auth" and no algorithm named.
// Rows that change one of these expect another cause.
const std::string kDigest = "Digest realm=\"horn\", nonce=\"abc\", qop=\"auth\"";
const std::string kProxy = "http://proxy:3128";

// EXPECT_TRUE lets the test go on, so an address that does not parse yields an empty Url instead
// of a value() call on a failed Result. Tests of faulty addresses put the raw text into TryFacts
// and do not come through here.
Url parsed(const std::string& text) {
    Result<HttpRequest, UrlFault> request = newRequest(text);
    EXPECT_TRUE(request) << text;
    return request ? request.value().url : Url{};
}

// withCredentials separates two meanings of a 401: false for a first challenge, true when the horn
// refuses credentials it was sent. The last parameter is for a request to another address than
// kUrl, as after a redirect.
SeenExchange answer(int status, std::vector<std::string> challenges = {},
                    bool withCredentials = false, const std::string& at = kUrl) {
    SeenExchange seen;
    seen.url = parsed(at);
    seen.withCredentials = withCredentials;
    seen.status = status;
    seen.challenges = std::move(challenges);
    return seen;
}

// The location is kept as the header's raw text, so it may be relative ("/again") or impossible to
// follow ("http:/x").
SeenExchange redirect(int status, std::string location) {
    SeenExchange seen = answer(status);
    seen.location = std::move(location);
    return seen;
}

// Status, challenges and location keep their defaults, since no answer came to fill them.
SeenExchange noAnswer(std::string proxy = {}) {
    SeenExchange seen;
    seen.url = parsed(kUrl);
    seen.proxy = std::move(proxy);
    return seen;
}

SeenExchange viaProxy(SeenExchange seen) {
    seen.proxy = kProxy;
    return seen;
}

// The single exchange has no answer, so only the kind of failure and the proxy tell one case from
// another.
TryFacts failed(FailureKind kind, std::string proxy = {}) {
    return {kUrl, {noAnswer(std::move(proxy))}, kind};
}

// failure stays empty when the last answer itself ended the try. It is set when the request failed
// although answers had come, as at the redirect limit or the deadline.
TryFacts answered(std::vector<SeenExchange> exchanges,
                  std::optional<FailureKind> failure = std::nullopt) {
    return {kUrl, std::move(exchanges), failure};
}

struct Case {
    std::string name;
    TryFacts facts;
    std::string cause;  // the start of the cause
    bool concernsProxy = false;
};

void expectDiagnoses(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(hornSounded(c.facts));
        const std::optional<Diagnosis> d = diagnoseTry(c.facts);
        // A missing diagnosis ends this helper, though not the test that called it, before the
        // optional is dereferenced.
        ASSERT_TRUE(d);
        // Only the start is compared, so a row need not repeat the whole text; a mismatch prints
        // all of it.
        EXPECT_TRUE(d->cause.starts_with(c.cause)) << d->cause;
        EXPECT_FALSE(d->remedy.empty());
        EXPECT_EQ(d->concernsProxy, c.concernsProxy);
    }
}

TEST(TryDiagnosis, NamesTheCauseOfEachKindOfFailureWithTheLimitWhereOneApplies) {
    // The limits are written out in the expected texts, such as 30 s to connect and 60 s for the
    // whole request, so a change to a limit's wording needs its row changed too. The redirect row
    // fills a chain with kMaxRequestsPerChain equal redirects and expects the text to say 10.
    // kRefused appears twice: only the proxy in the exchange turns concernsProxy on.
    expectDiagnoses({
        {"refused", failed(FailureKind::kRefused),
         "the horn's address answered, but nothing listens on that port"},
        {"unresolved", failed(FailureKind::kUnresolved), "the host name is unknown to DNS"},
        {"unreachable", failed(FailureKind::kUnreachable),
         "the connection failed for another reason than a refusal"},
        {"connect timeout", failed(FailureKind::kConnectTimeout),
         "no answer to the connection within 30 s (the connect timeout): horn switched off"},
        {"TLS handshake timeout", failed(FailureKind::kTlsHandshakeTimeout),
         "the TLS handshake took over 10 s: an overloaded horn, or not an HTTPS port"},
        {"TLS failed", failed(FailureKind::kTlsFailed),
         "the TLS handshake failed: the horn does not speak TLS on that port"},
        {"answer head timeout", failed(FailureKind::kAnswerHeadTimeout),
         "the horn accepted the request but did not answer within 30 s"},
        {"certificate for another name", failed(FailureKind::kCertificateName),
         "the certificate was made for another name"},
        {"untrusted certificate", failed(FailureKind::kUntrustedCertificate),
         "the horn's HTTPS certificate is not from an authority this machine trusts"},
        {"closed without an answer", failed(FailureKind::kClosedWithoutAnswer),
         "the horn closed the connection without answering"},
        {"proxy tunnel refused", failed(FailureKind::kProxyTunnelRefused, kProxy),
         "the proxy refused to connect to the horn", true},
        {"too many redirects",
         answered(std::vector<SeenExchange>(kMaxRequestsPerChain, redirect(302, "/again")),
                  FailureKind::kTooManyRedirects),
         "the horn sends Kolvo elsewhere 10 times in a row, the most one horn request follows"},
        // The deadline's text is Kolvo's own, never "the library's words".
        {"deadline", failed(FailureKind::kDeadline),
         "the horn gave no final answer within 60 s, the limit of a whole horn request"},
        {"deadline after a redirect", answered({redirect(302, "/slow")}, FailureKind::kDeadline),
         "the horn gave no final answer within 60 s"},
        {"other", failed(FailureKind::kOther), "the cause on the error line above"},
        // Through a proxy, a failure to connect concerns the proxy.
        {"proxy connection", failed(FailureKind::kRefused, kProxy), "the horn's address answered",
         true},
    });
}

TEST(TryDiagnosis, NamesTheCauseOfEachAnswer) {
    // A 401 alone does not settle the cause. kDigest seen again after credentials were sent means
    // a wrong user name or password; a challenge Kolvo cannot answer is named by what rules it
    // out, be it scheme, algorithm or qop. Where "digest" and Basic are both offered, the cause
    // lists both.
    expectDiagnoses({
        {"wrong password", answered({answer(401, {kDigest}), answer(401, {kDigest}, true)}),
         "the horn refused the user name or password"},
        {"basic only", answered({answer(401, {"Basic realm=\"horn\""})}),
         "the horn asks for Basic authentication, which Kolvo does not speak"},
        {"md5-sess",
         answered({answer(401, {"Digest realm=\"h\", nonce=\"n\", algorithm=MD5-sess"})}),
         "the horn asks for Digest with algorithm MD5-sess, which Kolvo does not speak"},
        {"qop", answered({answer(401, {"Digest realm=\"h\", nonce=\"n\", qop=\"auth-conf\""})}),
         "the horn asks for Digest with qop \"auth-conf\", which Kolvo does not speak"},
        {"lower case",
         answered({answer(401, {"digest realm=\"h\", nonce=\"n\"", "Basic realm=\"h\""})}),
         "the horn asks for Digest written \"digest\" (Kolvo takes only \"Digest\") or Basic "
         "authentication"},
        {"no challenge", answered({answer(401)}),
         "the horn refused the request and named no way to authenticate"},
        {"malformed", answered({answer(401, {"Digest realm=\"h\","})}, FailureKind::kOther),
         "the horn's Digest challenge (WWW-Authenticate) is malformed"},
        {"forbidden", answered({answer(403)}), "the account may not trigger the horn"},
        {"not found", answered({answer(404)}), "wrong path in url"},
        {"redirect without a Location", answered({answer(302)}),
         "the horn sends Kolvo elsewhere without naming where (no Location)"},
        // "Location: http:/x" names no host: not ten redirects in a row.
        {"redirect Kolvo cannot follow", answered({redirect(302, "http:/x")}, FailureKind::kOther),
         "the horn sends Kolvo on to http:/x, an address Kolvo cannot follow"},
        {"server", answered({answer(500)}), "a fault in the horn"},
        {"no content", answered({answer(204)}), "any answer other than 200 counts as a failure"},
        {"proxy credentials", answered({viaProxy(answer(407))}),
         "a proxy asks for credentials of its own", true},
        {"proxy gateway", answered({viaProxy(answer(502))}), "the proxy could not reach the horn",
         true},
    });
}

// Only the scheme changes here, http to https, and that already makes another origin. The 401
// there has withCredentials false, so the password was never put to the test and must not be
// blamed. Cause and remedy are compared whole because both carry the final address.
TEST(TryDiagnosis, ARedirectToAnotherOriginIsTheCauseOfItsUnansweredChallenge) {
    const std::string final = "https://192.168.1.50/api/horn";
    const TryFacts facts = answered({redirect(301, final), answer(401, {kDigest}, false, final)});
    const std::optional<Diagnosis> d = diagnoseTry(facts);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->cause,
              "the horn sends Kolvo on to https://192.168.1.50/api/horn (another scheme, host or "
              "port), where Kolvo sends no credentials");
    EXPECT_EQ(d->remedy, "use the final address in url: https://192.168.1.50/api/horn");
    // The same challenge at the address in url itself is answered: not the redirect.
    const TryFacts same = answered({answer(401, {kDigest}, false, kUrl)});
    EXPECT_TRUE(diagnoseTry(same)->cause.starts_with("the horn asks for Digest"));
}

TEST(TryDiagnosis, DeviceTextInACauseIsWrittenWithVisibleEscapes) {
    // A raw escape sequence would act on the user's terminal, for instance clear the screen or set
    // its title. The expected side uses raw string literals, so the ESC byte must come out as the
    // four characters \x1b and BEL as the two characters \a. The rows put such bytes into the
    // scheme, the qop and the algorithm, which the causes repeat.
    const struct {
        std::string challenge;
        std::string cause;
    } cases[] = {
        {"\x1b]0;pwned\a\x1b[2J\x1b[31mBasic realm=\"x\"",
         R"(the horn asks for \x1b]0;pwned\a\x1b[2J\x1b[31mBasic authentication, which)"},
        {"Digest realm=\"h\", nonce=\"n\", qop=\"\x1b[2Jauth-x\"",
         R"(the horn asks for Digest with qop "\x1b[2Jauth-x", which)"},
        {"digest\x1b[5m realm=\"h\", nonce=\"n\"",
         R"(the horn asks for digest\x1b[5m authentication, which)"},
        {"Digest realm=\"h\", nonce=\"n\", algorithm=\"MD5\x1b[5m\"",
         R"(the horn asks for Digest with algorithm MD5\x1b[5m, which)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const std::optional<Diagnosis> d = diagnoseTry(answered({answer(401, {c.challenge})}));
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->cause.starts_with(c.cause)) << d->cause;
        // The check above covers only the start of the cause; these two look for raw control bytes
        // in all of it.
        EXPECT_EQ(d->cause.find('\x1b'), std::string::npos);
        EXPECT_EQ(d->cause.find('\a'), std::string::npos);
    }
    // A redirect's address is another piece of the horn's text that a cause repeats, so it needs
    // the same escapes.
    const std::optional<Diagnosis> moved =
        diagnoseTry(answered({redirect(302, "http:/x\x1b[2J")}, FailureKind::kOther));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->cause.starts_with(R"(the horn sends Kolvo on to http:/x\x1b[2J,)"))
        << moved->cause;
}

TEST(TryDiagnosis, NamesWhatIsWrongWithAnAddressNothingWasSentTo) {
    // The exchanges are empty and there is no kind of failure, so the diagnosis rests on the
    // address text alone.
    expectDiagnoses({
        {"empty url", {"", {}, std::nullopt}, "url is missing or empty in the configuration file"},
        {"no scheme",
         {"192.168.1.50:8080/api/horn", {}, std::nullopt},
         "the scheme is missing before the address"},
        // The parser's kind of fault chooses: a blank before the scheme is one
        // with a colon in the first segment, yet the scheme is there.
        {"a blank before the scheme",
         {" http://192.168.1.50/api/horn", {}, std::nullopt},
         "the address is not a URL: a typing error"},
        {"invalid host", {"http://a^b/horn", {}, std::nullopt}, "the address is not a URL"},
        {"other scheme", {"ftp://h/x", {}, std::nullopt}, "the scheme is neither http nor https"},
        {"typing error",
         {"http://h/%zz", {}, std::nullopt},
         "the address is not a URL: a typing error"},
    });
}

TEST(TryDiagnosis, AFinal200NeedsNoDiagnosis) {
    // The 401 before the 200 is the usual first step of Digest and no failure: the final answer
    // decides.
    const TryFacts facts = answered({answer(401, {kDigest}), answer(200, {}, true)});
    EXPECT_TRUE(hornSounded(facts));
    EXPECT_FALSE(diagnoseTry(facts));
}

}  // namespace
}  // namespace kolvo

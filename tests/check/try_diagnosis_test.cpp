// The likely cause and the remedy after a failed --try, from what the Digest
// layer saw go by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/try_diagnosis.hpp"

namespace kolvo {
namespace {

SeenExchange answer(int status, std::vector<std::string> challenges = {},
                    bool withCredentials = false) {
    return {withCredentials, status, std::move(challenges), {}};
}

SeenExchange failure(std::string text) {
    return {false, 0, {}, std::move(text)};
}

const std::string kDigest = "Digest realm=\"horn\", nonce=\"abc\", qop=\"auth\"";

struct Case {
    std::string name;
    TryFacts facts;
    std::string cause;  // the start of the cause
    bool concernsProxy = false;
};

TEST(TryDiagnosis, NamesTheLikelyCauseOfEachFailure) {
    const std::string url = "http://192.168.1.50/api/horn";
    const std::vector<Case> cases = {
        {"wrong password",
         {url, {answer(401, {kDigest}), answer(401, {kDigest}, true)}, ""},
         "the horn refused the user name or password"},
        {"basic only",
         {url, {answer(401, {"Basic realm=\"horn\""})}, ""},
         "the horn asks for Basic authentication, which Kolvo does not speak"},
        {"md5-sess",
         {url, {answer(401, {"Digest realm=\"h\", nonce=\"n\", algorithm=MD5-sess"})}, ""},
         "the horn asks for Digest with algorithm MD5-sess, which Kolvo does not speak"},
        {"qop",
         {url, {answer(401, {"Digest realm=\"h\", nonce=\"n\", qop=\"auth-conf\""})}, ""},
         "the horn asks for Digest with qop \"auth-conf\", which Kolvo does not speak"},
        {"lower case",
         {url, {answer(401, {"digest realm=\"h\", nonce=\"n\"", "Basic realm=\"h\""})}, ""},
         "the horn asks for Digest written \"digest\" (Kolvo takes only \"Digest\") or Basic "
         "authentication"},
        {"no challenge",
         {url, {answer(401)}, ""},
         "the horn refused the request and named no way to authenticate"},
        {"malformed",
         {url, {answer(401, {"Digest realm=\"h\","})}, ""},
         "the horn's Digest challenge (WWW-Authenticate) is malformed"},
        {"refused",
         {url,
          {failure("Failed to connect to 192.168.1.50 port 80 after 2 ms: connection refused")},
          ""},
         "the horn's address answered, but nothing listens on that port"},
        {"unresolved",
         {url, {failure("Could not resolve host: horn.lan")}, ""},
         "the host name is unknown to DNS"},
        {"untrusted",
         {url, {failure("SSL certificate problem: self-signed certificate")}, ""},
         "the horn's HTTPS certificate is not from an authority this machine trusts"},
        {"other name",
         {url,
          {failure("SSL: no alternative certificate subject name matches target host name "
                   "'h'")},
          ""},
         "the certificate was made for another name"},
        {"closed",
         {url, {failure("Empty reply from server")}, ""},
         "the horn closed the connection without answering"},
        {"unknown text",
         {url, {failure("something new")}, ""},
         "the HTTP library's own words above"},
        {"forbidden", {url, {answer(403)}, ""}, "the account may not trigger the horn"},
        {"not found", {url, {answer(404)}, ""}, "wrong path in url"},
        {"redirects", {url, {answer(302)}, ""}, "the horn sends Kolvo elsewhere"},
        {"server", {url, {answer(500)}, ""}, "a fault in the horn"},
        {"no content", {url, {answer(204)}, ""}, "any answer other than 200 counts as a failure"},
        {"proxy credentials",
         {url, {answer(407)}, "http://proxy:3128"},
         "a proxy asks for credentials of its own",
         true},
        {"proxy gateway",
         {url, {answer(502)}, "http://proxy:3128"},
         "the proxy could not reach the horn",
         true},
        {"proxy connection",
         {url,
          {failure("Failed to connect to proxy port 3128 after 1 ms: connection refused")},
          "http://proxy:3128"},
         "the horn's address answered",
         true},
        {"empty url", {"", {}, ""}, "url is missing or empty in the configuration file"},
        {"no scheme",
         {"192.168.1.50:8080/api/horn", {}, ""},
         "the scheme is missing before the address"},
        {"other scheme", {"ftp://h/x", {}, ""}, "the scheme is neither http nor https"},
        {"typing error", {"http://h/%zz", {}, ""}, "the address is not a URL: a typing error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(hornSounded(c.facts));
        const std::optional<Diagnosis> d = diagnoseTry(c.facts);
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->cause.starts_with(c.cause)) << d->cause;
        EXPECT_FALSE(d->remedy.empty());
        EXPECT_EQ(d->concernsProxy, c.concernsProxy);
    }
}

TEST(TryDiagnosis, AFinal200NeedsNoDiagnosis) {
    const TryFacts facts{"http://h/x", {answer(401, {kDigest}), answer(200, {}, true)}, ""};
    EXPECT_TRUE(hornSounded(facts));
    EXPECT_FALSE(diagnoseTry(facts));
}

}  // namespace
}  // namespace kolvo

// The horn's address and credentials: what makes every horn request fail
// before the horn has a say.
#include "check/findings.hpp"
#include "check/name_match.hpp"
#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"
#include "horn/http_client.hpp"

namespace kolvo {
namespace {

constexpr std::string_view kNoColonReason = "first path segment in URL cannot contain colon";

bool isWebScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// "horn.local:8080/api/horn": the host was taken for the scheme and the port
// for the rest.
bool hostTakenForScheme(const Url& url) {
    // For "horn.local:8080/api/horn" the scheme is "horn.local" and the opaque part
    // "8080/api/horn". The leading digit tells a port from an address such as "mailto:someone".
    return !url.opaque.empty() && isAsciiDigit(url.opaque.front());
}

// Tests the address from the coarsest fault to the finest and stops at the first error, since each
// later test relies on the earlier ones: there is no scheme to judge until the address parses.
void findAddressProblems(const std::string& address, std::vector<Finding>& out) {
    // Findings that print the address use this form, so that a password written in it does not
    // reach the output.
    const std::string shown = withoutPassword(address);
    if (address.empty()) {
        out.push_back({Severity::kError,
                       "Horn address is empty",
                       {{"Why", std::string("url is missing under horn: nothing is sent")}}});
        return;
    }
    // The request is built only to see whether the address parses and to read its parts; nothing
    // is sent here.
    Result<HttpRequest> request = newRequest("GET", address);
    if (!request) {
        // The very text the horn request logs.
        const std::string& text = request.error().text;
        Finding finding{Severity::kError, "Horn address does not parse", {{"Error", text}}};
        const std::string_view trimmed = trimBlanks(address);
        if (trimmed.size() != address.size() && newRequest("GET", trimmed)) {
            finding.arguments.push_back({"Write", withoutPassword(trimmed)});
        } else if (text.ends_with(kNoColonReason) && address.find("://") == std::string::npos) {
            finding.arguments.push_back({"Write", "http://" + shown});
        }
        out.push_back(std::move(finding));
        return;
    }
    const Url& url = request.value().url;
    if (!isWebScheme(url.scheme)) {
        Finding finding{Severity::kError,
                        "Horn address is not http or https",
                        {{"Address", shown}, {"Scheme", quoted(url.scheme)}}};
        if (hostTakenForScheme(url)) {
            finding.arguments.push_back({"Write", "http://" + shown});
        }
        out.push_back(std::move(finding));
        return;
    }
    if (url.hostname().empty()) {
        out.push_back({Severity::kError, "Horn address names no host", {{"Address", shown}}});
        return;
    }
    // Reached only by an address that is otherwise usable, so this is a notice.
    if (url.hasPassword) {
        out.push_back({Severity::kNotice,
                       "Horn address holds a password",
                       {{"Address", shown},
                        {"Why", std::string("not used: the horn is answered with username and "
                                            "password")}}});
    }
}

}  // namespace

void findHornProblems(const CheckContext& context, std::vector<Finding>& out) {
    const std::string address = context.conf.horn(kHornUrl);
    findAddressProblems(address, out);
    // Without an address no request goes out and the credentials do not matter yet. After other
    // address errors the checks go on, so one run shows those faults together with missing
    // credentials.
    if (address.empty()) {
        return;
    }
    if (context.conf.horn(kHornUsername).empty()) {
        out.push_back({Severity::kError,
                       "Horn user name is empty",
                       {{"Why", std::string("username is missing under horn: the horn refuses "
                                            "the request")}}});
    }
    // Unlike the user name, an empty password can be correct, hence a notice.
    if (context.conf.horn(kHornPassword).empty()) {
        out.push_back({Severity::kNotice,
                       "Horn password is empty",
                       {{"Why", std::string("right only for a horn account without a password")}}});
    }
}

}  // namespace kolvo

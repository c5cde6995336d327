#include "horn/http_client.hpp"

#include <algorithm>
#include <utility>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"

namespace kolvo {

namespace {

// Whether a status sends the (GET) request on to its Location.
bool isFollowed(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The previous URL as "Referer" shows it: without user information or
// fragment; to another origin only the origin ("http://10.0.0.5/"), so the
// horn's path and query stay with the horn; none at all from https to http.
std::string refererFor(const Url& previous, const Url& next) {
    if (previous.scheme == "https" && next.scheme == "http")
        return {};
    if (previous.origin() != next.origin())
        return previous.origin() + "/";
    Url shown = previous;
    shown.hasUserInfo = false;
    shown.hasPassword = false;
    shown.username.clear();
    shown.password.clear();
    shown.fragment.clear();
    shown.rawFragment.clear();
    return shown.toString();
}

}  // namespace

Result<HttpRequest, UrlFault> newRequest(std::string_view urlText) {
    ParsedUrl url = parseUrl(urlText);
    if (!url)
        return url.error();
    HttpRequest request;
    request.url = std::move(url.value());
    if (request.url.host.ends_with(':'))
        request.url.host.pop_back();
    return request;
}

ClientOutcome HttpClient::perform(const HttpRequest& request) {
    // The cause may be the transport's own text, which can quote a proxy
    // address with its password or echo what the device sent: passwords are
    // hidden and control characters written visibly, whatever its source.
    const auto failure = [](const std::string& shownUrl, const std::string& cause,
                            FailureKind kind = FailureKind::kOther) {
        return RequestFailure{
            visibleControls(withoutPassword("Get " + quoted(shownUrl) + ": " + cause)), kind};
    };

    const RequestDeadline deadline{std::chrono::steady_clock::now() + timeLimit_, timeLimit_};
    HttpRequest current = request;
    for (int sent = 0;;) {
        // Refused here, so nothing of such a request reaches any transport. The
        // transport repeats the check because it is also used without a client
        // (its own tests, any later caller) and must never hand curl another scheme.
        if (current.url.scheme != "http" && current.url.scheme != "https") {
            return {std::nullopt, failure(current.url.redacted(), "unsupported protocol scheme " +
                                                                      quoted(current.url.scheme))};
        }
        if (current.url.host.empty()) {
            return {std::nullopt, failure(current.url.redacted(), "no host in request URL")};
        }

        if (deadline.passed())
            return {std::nullopt, failure(current.url.redacted(), deadline.expiredText(),
                                          FailureKind::kDeadline)};
        current.deadline = deadline;
        Exchanged answer = transport_.roundTrip(current, kRedirectBodyLimit);
        ++sent;
        if (!answer) {
            return {std::nullopt,
                    failure(current.url.redacted(), answer.error().text, answer.error().kind)};
        }
        HttpResponse& response = answer.value();

        if (!isFollowed(response.statusCode))
            return {std::move(response), std::nullopt};
        const std::string location = response.header("Location");
        if (location.empty())
            return {std::move(response), std::nullopt};

        ParsedUrl next = resolveReference(current.url, location);
        if (!next) {
            return {std::nullopt,
                    failure(current.url.redacted(), "failed to parse Location header " +
                                                        quoted(withoutPassword(location)) + ": " +
                                                        next.error().text)};
        }
        if (sent >= kMaxRequestsPerChain) {
            return {std::move(response),
                    failure(withoutPassword(location),
                            "stopped after " + std::to_string(kMaxRequestsPerChain) + " redirects",
                            FailureKind::kTooManyRedirects)};
        }

        HttpRequest hop;
        hop.url = std::move(next.value());
        if (std::string referer = refererFor(current.url, hop.url); !referer.empty()) {
            hop.setHeader("Referer", referer);
        }
        current = std::move(hop);
    }
}

}  // namespace kolvo

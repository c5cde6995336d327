#include "horn/http_client.hpp"

#include <algorithm>
#include <utility>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"

namespace kolvo {

namespace {

bool validMethod(std::string_view method) {
    return std::all_of(method.begin(), method.end(), [](char ch) {
        if (isAsciiAlnum(ch)) {
            return true;
        }
        return std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
    });
}

// "GET" is written "Get" at the head of a failure.
std::string errorOp(const std::string& method) {
    if (method.empty())
        return method;
    return method.substr(0, 1) + asciiLowerCase(method.substr(1));
}

// The method of the next hop, or none when the answer is not followed.
std::optional<std::string> redirectMethod(int status, const std::string& method) {
    switch (status) {
        case 301:
        case 302:
        case 303:
            // HEAD asks for no body, so it stays HEAD; anything else becomes GET.
            return method == "HEAD" ? method : std::string("GET");
        case 307:
        case 308:
            return method;
        default:
            return std::nullopt;
    }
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

// Credentials set by the caller go only to the first request's host and its subdomains.
bool keepsCredentials(const Url& initial, const Url& next) {
    const std::string from = asciiLowerCase(initial.hostname());
    const std::string to = asciiLowerCase(next.hostname());
    return to == from || (to.size() > from.size() && to.ends_with("." + from));
}

bool sensitiveField(const std::string& name) {
    for (const char* sensitive : {"Authorization", "WWW-Authenticate", "Cookie", "Cookie2"}) {
        if (equalsIgnoringAsciiCase(name, sensitive))
            return true;
    }
    return false;
}

}  // namespace

Result<HttpRequest> newRequest(std::string_view method, std::string_view urlText) {
    if (method.empty())
        method = "GET";
    if (!validMethod(method))
        return Error{"invalid method " + quoted(method)};
    Result<Url> url = parseUrl(urlText);
    if (!url)
        return url.error();
    HttpRequest request;
    request.method = std::string(method);
    request.url = std::move(url.value());
    if (request.url.host.ends_with(':'))
        request.url.host.pop_back();
    return request;
}

ClientOutcome HttpClient::perform(const HttpRequest& request) {
    const std::string op = errorOp(request.method);
    // The cause may be the transport's own text, which can quote a proxy
    // address with its password or echo what the device sent: passwords are
    // hidden and control characters written visibly, whatever its source.
    const auto failure = [&op](const std::string& shownUrl, const std::string& cause) {
        return Error{visibleControls(withoutPassword(op + " " + quoted(shownUrl) + ": " + cause))};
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
            return {std::nullopt, failure(current.url.redacted(), deadline.expiredText())};
        current.deadline = deadline;
        Result<HttpResponse> answer = transport_.roundTrip(current, kRedirectBodyLimit);
        ++sent;
        if (!answer)
            return {std::nullopt, failure(current.url.redacted(), answer.error().text)};
        HttpResponse& response = answer.value();

        const std::optional<std::string> method =
            redirectMethod(response.statusCode, current.method);
        if (!method)
            return {std::move(response), std::nullopt};
        const std::string location = response.header("Location");
        if (location.empty())
            return {std::move(response), std::nullopt};

        Result<Url> next = resolveReference(current.url, location);
        if (!next) {
            return {std::nullopt,
                    failure(current.url.redacted(), "failed to parse Location header " +
                                                        quoted(withoutPassword(location)) + ": " +
                                                        next.error().text)};
        }
        if (sent >= kMaxRequestsPerChain) {
            return {
                std::move(response),
                failure(withoutPassword(location),
                        "stopped after " + std::to_string(kMaxRequestsPerChain) + " redirects")};
        }

        HttpRequest hop;
        hop.method = *method;
        hop.url = std::move(next.value());
        const bool sameSite = keepsCredentials(request.url, hop.url);
        for (const HeaderField& field : request.headers) {
            if (equalsIgnoringAsciiCase(field.first, "Referer"))
                continue;
            if (!sameSite && sensitiveField(field.first))
                continue;
            hop.headers.push_back(field);
        }
        if (std::string referer = refererFor(current.url, hop.url); !referer.empty()) {
            hop.setHeader("Referer", referer);
        }
        current = std::move(hop);
    }
}

}  // namespace kolvo

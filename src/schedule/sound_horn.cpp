#include "schedule/sound_horn.hpp"

#include <vector>

#include "common/quote.hpp"
#include "common/redact.hpp"
#include "horn/curl_transport.hpp"
#include "horn/digest_transport.hpp"
#include "horn/http_client.hpp"

namespace kolvo {
namespace {

// The horn's label, last among a line's arguments, when it has one.
std::vector<LogArgument> withHorn(std::vector<LogArgument> arguments, const HornTarget& horn) {
    if (std::string label = horn.label(); !label.empty()) {
        arguments.push_back({"Horn", visibleControls(label)});
    }
    return arguments;
}

}  // namespace

std::optional<RequestFailure> soundHorn(const HornTarget& horn, const std::string& timeOfDay,
                                        const ConsoleLogger& log, Transport& transport) {
    const std::string url = horn.setting(kHornUrl);
    Result<HttpRequest, UrlFault> req = newRequest(url);
    if (!req) {
        log.error(horn.masked(req.error().text), withHorn({}, horn));
        return std::nullopt;
    }
    DigestTransport digest(horn.setting(kHornUsername), horn.setting(kHornPassword),
                           req.value().url, transport);
    HttpClient client(digest);

    const ClientOutcome outcome = client.perform(req.value());
    std::optional<RequestFailure> failure = outcome.error;
    if (failure) {
        failure->text = horn.masked(failure->text);
        log.error(failure->text, withHorn({}, horn));
    }
    if (!outcome.response) {
        return failure;
    }
    const HttpResponse& resp = *outcome.response;
    // The device's own text: its control characters must not act on the console.
    const std::string statusText = horn.masked(visibleControls(resp.statusText));
    if (resp.statusCode == 200) {
        // The URL as configured, with any password in it masked.
        log.info("Sending HTTP request to " + horn.shownAddress(),
                 withHorn({{"Reason", std::string("Config File")},
                           {"Time", timeOfDay},
                           {"Status Code", statusText}},
                          horn));
    } else {
        log.error("HTTP request failed: " + statusText, withHorn({}, horn));
    }
    return failure;
}

void soundHorn(const HornTarget& horn, const std::string& timeOfDay, const ConsoleLogger& log) {
    soundHorn(horn, timeOfDay, log, processTransport());
}

void warmHorn(const HornTarget& horn, std::chrono::milliseconds due, Transport& transport) {
    // The request exactly as soundHorn makes it: its first exchange goes out
    // bare, before any challenge, so this is what the transport will be asked.
    Result<HttpRequest, UrlFault> req = newRequest(horn.setting(kHornUrl));
    if (req) {
        transport.warm(req.value(), due);
    }
}

void warmHorn(const HornTarget& horn, std::chrono::milliseconds due) {
    warmHorn(horn, due, processTransport());
}

}  // namespace kolvo

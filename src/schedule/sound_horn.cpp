#include "schedule/sound_horn.hpp"

#include "common/quote.hpp"
#include "common/redact.hpp"
#include "horn/curl_transport.hpp"
#include "horn/digest_transport.hpp"
#include "horn/http_client.hpp"

namespace kolvo {

std::optional<RequestFailure> soundHorn(const config& conf, const std::string& timeOfDay,
                                        const ConsoleLogger& log, Transport& transport) {
    const std::string url = conf.horn(kHornUrl);
    Result<HttpRequest, UrlFault> req = newRequest(url);
    if (!req) {
        log.error(req.error().text);
        return std::nullopt;
    }
    DigestTransport digest(conf.horn(kHornUsername), conf.horn(kHornPassword), req.value().url,
                           transport);
    HttpClient client(digest);

    const ClientOutcome outcome = client.perform(req.value());
    if (outcome.error) {
        log.error(outcome.error->text);
    }
    if (!outcome.response) {
        return outcome.error;
    }
    const HttpResponse& resp = *outcome.response;
    // The device's own text: its control characters must not act on the console.
    const std::string statusText = visibleControls(resp.statusText);
    if (resp.statusCode == 200) {
        // The URL as configured, with any password in it masked.
        log.info("Sending HTTP request to " + withoutPassword(url),
                 {{"Reason", std::string("Config File")},
                  {"Time", timeOfDay},
                  {"Status Code", statusText}});
    } else {
        log.error("HTTP request failed: " + statusText);
    }
    return outcome.error;
}

void soundHorn(const config& conf, const std::string& timeOfDay, const ConsoleLogger& log) {
    soundHorn(conf, timeOfDay, log, processTransport());
}

}  // namespace kolvo

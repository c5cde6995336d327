#include "check/try_horn.hpp"

#include <vector>

#include "check/name_match.hpp"
#include "check/try_diagnosis.hpp"
#include "common/redact.hpp"
#include "horn/curl_transport.hpp"
#include "schedule/sound_horn.hpp"

namespace kolvo {
namespace {

// Passes every exchange on unchanged and notes what it saw. It stands under
// the Digest layer, where the bare request, the challenge and the answer to it
// go by.
class WatchingTransport : public Transport {
  public:
    explicit WatchingTransport(Transport& next) : next_(next) {}

    Result<HttpResponse> roundTrip(const HttpRequest& request, std::size_t bodyLimit) override {
        SeenExchange seen;
        for (const auto& [name, value] : request.headers) {
            seen.withCredentials = seen.withCredentials || unicodeLower(name) == "authorization";
        }
        Result<HttpResponse> result = next_.roundTrip(request, bodyLimit);
        if (result) {
            seen.status = result.value().statusCode;
            seen.challenges = result.value().headerValues("WWW-Authenticate");
        } else {
            seen.failure = result.error().text;
        }
        exchanges.push_back(std::move(seen));
        return result;
    }

    std::vector<SeenExchange> exchanges;

  private:
    Transport& next_;
};

}  // namespace

bool tryHorn(const config& conf, const std::string& ctime, const std::string& proxy,
             const ConsoleLogger& log, Transport& transport) {
    log.info("Trying the horn: one request now");
    WatchingTransport watching(transport);
    soundHorn(conf, ctime, log, watching);

    const TryFacts facts{conf.horn(kHornUrl), std::move(watching.exchanges), proxy};
    const std::optional<Diagnosis> diagnosis = diagnoseTry(facts);
    if (!diagnosis) {
        return true;
    }
    std::vector<LogArgument> arguments{{"What to do", diagnosis->remedy}};
    if (diagnosis->concernsProxy) {
        arguments.push_back({"Proxy", proxy});
    }
    log.info("Likely cause: " + diagnosis->cause, arguments);
    return false;
}

std::string proxyForHorn(const config& conf) {
    Result<Url> url = parseUrl(conf.horn(kHornUrl));
    if (!url) {
        return {};
    }
    return withoutPassword(proxyFor(url.value(), TransportEnvironment::fromProcess()));
}

}  // namespace kolvo

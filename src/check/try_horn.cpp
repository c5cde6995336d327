#include "check/try_horn.hpp"

#include <vector>

#include "check/horn_date.hpp"
#include "check/try_diagnosis.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"
#include "findings/name_match.hpp"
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

    Exchanged roundTrip(const HttpRequest& request, std::size_t bodyLimit) override {
        SeenExchange seen;
        seen.url = request.url;
        seen.proxy = next_.proxyFor(request.url);
        for (const auto& [name, value] : request.headers) {
            seen.withCredentials = seen.withCredentials || unicodeLower(name) == "authorization";
        }
        Exchanged result = next_.roundTrip(request, bodyLimit);
        if (result) {
            seen.status = result.value().statusCode;
            seen.challenges = result.value().headerValues("WWW-Authenticate");
            seen.location = result.value().header("Location");
            lastDate = result.value().header("Date");
        }
        exchanges.push_back(std::move(seen));
        return result;
    }

    std::string proxyFor(const Url& url) const override { return next_.proxyFor(url); }

    std::vector<SeenExchange> exchanges;
    std::string lastDate;  // the Date header of the last answer; empty: none

  private:
    Transport& next_;
};

}  // namespace

bool tryHorn(const HornTarget& horn, const std::string& timeOfDay, const ConsoleLogger& log,
             Transport& transport, const std::function<std::int64_t()>& wallClock) {
    const std::string label = visibleControls(horn.label());
    log.info("Trying the horn: one request now", label.empty()
                                                     ? std::vector<LogArgument>{}
                                                     : std::vector<LogArgument>{{"Horn", label}});
    return sendTry(horn, timeOfDay, log, transport, wallClock);
}

bool sendTry(const HornTarget& horn, const std::string& timeOfDay, const ConsoleLogger& log,
             Transport& transport, const std::function<std::int64_t()>& wallClock) {
    const std::string label = visibleControls(horn.label());
    WatchingTransport watching(transport);
    const std::optional<RequestFailure> failure = soundHorn(horn, timeOfDay, log, watching);
    logClockDifference(watching.lastDate, wallClock(), log, label);

    TryFacts facts{horn.setting(kHornUrl), std::move(watching.exchanges), std::nullopt};
    if (failure) {
        facts.failure = failure->kind;
    }
    const std::optional<Diagnosis> diagnosis = diagnoseTry(facts);
    if (!diagnosis) {
        return true;
    }
    // The cause and remedy escape the device text they quote already; the
    // whole line goes through the same function once more, whatever a later
    // rule quotes.
    std::vector<LogArgument> arguments{
        {"What to do", horn.masked(visibleControls(diagnosis->remedy))}};
    if (diagnosis->concernsProxy) {
        arguments.push_back(
            {"Proxy", visibleControls(withoutPassword(facts.exchanges.back().proxy))});
    }
    if (!label.empty()) {
        arguments.push_back({"Horn", label});
    }
    log.info("Likely cause: " + horn.masked(visibleControls(diagnosis->cause)), arguments);
    return false;
}

}  // namespace kolvo

#include "horn/curl_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "horn/curl_exchange.hpp"
#include "horn/curl_transport_platform.hpp"

namespace kolvo {

namespace {

using curl_exchange::Clock;
using curl_exchange::Exchange;
using curl_exchange::RunEnd;
using curl_exchange::Transfer;

// Idle connections kept in all, and the TCP keep-alive period.
constexpr long kMaxIdleConnections = 100;
constexpr long kKeepAliveSeconds = 30;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

curl_off_t timeInfo(CURL* easy, CURLINFO info) {
    curl_off_t value = 0;
    if (curl_easy_getinfo(easy, info, &value) != CURLE_OK)
        return 0;
    return value;
}

// The end of the phase an exchange is in, and the failure when it passes.
struct Bound {
    Clock::time_point at;
    RequestFailure failure;
};

}  // namespace

TransportEnvironment TransportEnvironment::fromProcess() {
    TransportEnvironment env;
    static_cast<ProxySettings&>(env) = ProxySettings::fromProcess();
    platform::readTrustEnvironment(env.caFile, env.caDirectory);
    return env;
}

struct CurlTransport::State {
    std::mutex mutex;  // one exchange at a time; guards everything below
    std::optional<TransportEnvironment> environment;
    TransportLimits limits;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;

    // Connections kept for reuse, by socket, with the end of their last use.
    std::map<curl_socket_t, Clock::time_point> idleSince;
    std::condition_variable idleChanged;
    std::thread idleWatch;  // started with the first kept connection
    bool stopping = false;

    ~State();

    Exchanged exchange(const HttpRequest& request, std::size_t bodyLimit);

    const TransportEnvironment& settings();
    std::optional<RequestFailure> setUp();
    void configure(const HttpRequest& request, Transfer& transfer);
    RunEnd runUntilDone(const HttpRequest& request, Transfer& transfer);
    Bound phaseBound(Exchange& ex, Clock::time_point start, Clock::time_point now);
    void keep(const RunEnd& end, const Exchange& ex);

    void watchIdle();
    void closeAllConnections();
};

CurlTransport::State::~State() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    idleChanged.notify_all();
    if (idleWatch.joinable())
        idleWatch.join();
    closeAllConnections();
}

void CurlTransport::State::closeAllConnections() {
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    easy = nullptr;
    multi = nullptr;
    idleSince.clear();
}

void CurlTransport::State::watchIdle() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (idleSince.empty()) {
            idleChanged.wait(lock);
            continue;
        }
        Clock::time_point oldest = Clock::time_point::max();
        for (const auto& [socket, since] : idleSince)
            oldest = std::min(oldest, since);
        const Clock::time_point expiry = oldest + limits.idleConnection;
        if (Clock::now() < expiry) {
            idleChanged.wait_until(lock, expiry);
            continue;
        }
        // curl offers no way to close one pooled connection: all go, the
        // younger ones a little early, and the next request connects afresh.
        closeAllConnections();
    }
}

const TransportEnvironment& CurlTransport::State::settings() {
    if (!environment)
        environment = TransportEnvironment::fromProcess();
    return *environment;
}

std::optional<RequestFailure> CurlTransport::State::setUp() {
    settings();
    if (!multi) {
        globalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (!multi || !easy)
            return RequestFailure{"cannot set up the HTTP client"};
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
    }
    curl_easy_reset(easy);
    return std::nullopt;
}

void CurlTransport::State::configure(const HttpRequest& request, Transfer& transfer) {
    const Url& url = request.url;
    const bool https = url.scheme == "https";
    const std::string proxy = kolvo::proxyFor(url, *environment);
    const std::string origin = url.scheme + "://" + url.host;

    // The URL curl connects to carries no user information (curl would turn
    // it into Basic credentials); the exact target goes on the request line.
    // Through a proxy, plain http asks in absolute form. curl copies the texts.
    const std::string connectUrl = origin + "/";
    const std::string target =
        (!proxy.empty() && !https) ? origin + url.requestTarget() : url.requestTarget();
    curl_easy_setopt(easy, CURLOPT_URL, connectUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NONE);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.fields.get());
    // Decoding of gzip answers needs the option set; our own field replaces
    // the one it would add.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     https ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);

    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // curl's connect phase includes the TLS handshake; each has its own
    // bound in runUntilDone, this one only backs them up.
    const auto connectPhase = limits.connect + limits.tlsHandshake + std::chrono::seconds(1);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectPhase.count()));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);

    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Schannel fails on certificates without a reachable revocation list
    // (usual for a device's own authority); a revoked certificate still fails.
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    if (!environment->caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, environment->caFile.c_str());
    if (!environment->caDirectory.empty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, environment->caDirectory.c_str());

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, curl_exchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, curl_exchange::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, curl_exchange::onSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &transfer.ex);
}

Bound CurlTransport::State::phaseBound(Exchange& ex, Clock::time_point start,
                                       Clock::time_point now) {
    if (ex.head.complete()) {
        // The answer is given once its head is in (makeAnswer), so this
        // bound only ends the read of the body: no failure of it is seen.
        return {ex.headDoneAt + limits.answerBody, {}};
    }
    const curl_off_t ready = timeInfo(easy, CURLINFO_PRETRANSFER_TIME_T);
    if (ready > 0) {
        return {start + std::chrono::microseconds(ready) + limits.answerHead,
                {"timeout awaiting the answer's head (" + durationText(limits.answerHead) + ")",
                 FailureKind::kAnswerHeadTimeout}};
    }
    // curl reports the connection only once TLS (and a proxy's tunnel) is
    // done as well, so the end of connecting is seen on the sockets themselves.
    if (!ex.tcpUp) {
        for (curl_socket_t s : ex.sockets) {
            if (platform::socketConnected(s)) {
                ex.tcpUp = now;
                break;
            }
        }
    }
    if (ex.tcpUp)
        return {*ex.tcpUp + limits.tlsHandshake,
                {"TLS handshake timeout", FailureKind::kTlsHandshakeTimeout}};
    return {start + limits.connect,
            {"timeout connecting to the horn (" + durationText(limits.connect) + ")",
             FailureKind::kConnectTimeout}};
}

RunEnd CurlTransport::State::runUntilDone(const HttpRequest& request, Transfer& transfer) {
    Exchange& ex = transfer.ex;
    RunEnd end;
    const Clock::time_point start = Clock::now();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        end.stopped = {"cannot start the request"};
        return end;
    }
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            end.stopped = {curl_multi_strerror(mc)};
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                end.outcome = message->data.result;
        }
        if (end.outcome)
            break;

        // Our own bounds: the phase's, and the whole request's when sooner.
        const Clock::time_point now = Clock::now();
        Bound bound = phaseBound(ex, start, now);
        if (request.deadline && request.deadline->at < bound.at)
            bound = {request.deadline->at,
                     {request.deadline->expiredText(), FailureKind::kDeadline}};
        if (now >= bound.at) {
            end.stopped = std::move(bound.failure);
            break;
        }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(bound.at - now);
        wait = std::clamp(wait, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
        mc = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        if (mc != CURLM_OK) {
            end.stopped = {curl_multi_strerror(mc)};
            break;
        }
    }
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &end.osError);
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &end.verifyResult);
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &end.connectStatus);
    if (end.outcome == CURLE_OK)
        curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &end.keptSocket);
    // Taking the handle out in mid-transfer closes its connection.
    curl_multi_remove_handle(multi, easy);
    return end;
}

void CurlTransport::State::keep(const RunEnd& end, const Exchange& ex) {
    // A socket number opened anew belonged to a connection that is gone.
    for (curl_socket_t s : ex.sockets)
        idleSince.erase(s);
    if (end.keptSocket == CURL_SOCKET_BAD)
        return;
    idleSince[end.keptSocket] = Clock::now();
    if (!idleWatch.joinable())
        idleWatch = std::thread([this] { watchIdle(); });
    idleChanged.notify_all();
}

CurlTransport::CurlTransport(TransportLimits limits) : state_(std::make_unique<State>()) {
    state_->limits = limits;
}

CurlTransport::CurlTransport(TransportEnvironment environment, TransportLimits limits)
    : CurlTransport(limits) {
    state_->environment = std::move(environment);
}

CurlTransport::~CurlTransport() = default;

Exchanged CurlTransport::roundTrip(const HttpRequest& request, std::size_t bodyLimit) {
    std::lock_guard lock(state_->mutex);
    return state_->exchange(request, bodyLimit);
}

std::string CurlTransport::proxyFor(const Url& url) const {
    std::lock_guard lock(state_->mutex);
    return kolvo::proxyFor(url, state_->settings());
}

Exchanged CurlTransport::State::exchange(const HttpRequest& request, std::size_t bodyLimit) {
    if (auto refused = curl_exchange::checkRequest(request))
        return *refused;
    if (auto failed = setUp())
        return *failed;
    Transfer transfer;
    std::optional<curl_exchange::Slist> fields = curl_exchange::fieldList(request);
    if (!fields)
        return RequestFailure{"out of memory"};
    transfer.fields = std::move(*fields);
    transfer.ex.bodyLimit = std::min(bodyLimit, limits.answerBodyBytes);
    configure(request, transfer);
    const RunEnd end = runUntilDone(request, transfer);
    keep(end, transfer.ex);
    return curl_exchange::makeAnswer(transfer, end);
}

Transport& processTransport() {
    static CurlTransport transport;
    return transport;
}

}  // namespace kolvo

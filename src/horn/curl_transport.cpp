#include "horn/curl_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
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

// Connections a lane keeps once idle: one, so that a lane stands for the
// one connection it keeps. And the TCP keep-alive period.
constexpr long kMaxIdleConnections = 1;
constexpr long kKeepAliveSeconds = 30;

// How long an idle connection, kept or opened ahead, is trusted to be open
// still at the device's end when a request goes out on it, for a device not
// yet seen to close one. A device that closes idle connections after about a
// second sees the request well before; one seen to close them sooner is
// trusted for half the time it took.
constexpr auto kTrustedIdle = std::chrono::milliseconds(750);

// How long a connection opened ahead waits for its request past the time it
// is expected at.
constexpr auto kWarmGrace = std::chrono::seconds(2);

// How long before a connection is opened ahead the one kept to the same
// device is closed: a device that takes one connection at a time has seen
// the close by then and takes the new one.
constexpr auto kHandOver = std::chrono::milliseconds(150);

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

namespace {

// One exchange at a time on its own curl handles, and the connections those
// keep. Exchanges that overlap each take a lane of their own, so a horn that
// hangs holds up only its own lane.
struct Lane {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool busy = false;
    std::string lastOrigin;  // where its kept connection leads (origin and proxy)
    // The connection kept for reuse, by socket, with the end of its last use.
    std::map<curl_socket_t, Clock::time_point> idleSince;

    Lane() = default;
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;
    ~Lane() { closeConnections(); }

    void closeConnections() {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        easy = nullptr;
        multi = nullptr;
        idleSince.clear();
        lastOrigin.clear();
    }
};

// An exchange whose connection was opened ahead of it (CurlTransport::warm).
// Its thread connects on a lane of its own and then waits in curl's
// pre-request callback, the request unsent, until an exchange like it claims
// it, the hold runs out or the transport ends; claimed, it carries out the
// claimant's exchange, and the claimant takes the outcome.
struct Warm {
    HttpRequest request;          // its deadline is the claimant's, once claimed
    std::string origin;           // connectionKey
    Clock::time_point connectAt;  // when its connection is opened
    Clock::time_point due;        // when its request is expected
    Clock::time_point until;      // when it is closed unclaimed
    Lane* lane = nullptr;         // once its connection is opened
    Transfer transfer;
    RunEnd end;
    // Its connection was up and the device closed it before the claim; and
    // how long after the connection was ready.
    bool closedByPeer = false;
    Clock::duration idleAtClose{};

    // Guarded by the transport's mutex.
    bool claimed = false;
    bool cancelled = false;
    bool ended = false;
    bool failed = false;  // ended unclaimed by a failure to connect: the claimant's own
    std::condition_variable changed;

    std::mutex* mutex = nullptr;  // the transport's
    std::thread thread;
};

// Whether `request` is the exchange `warm` was opened for: the same
// connection, and the same bytes on the wire.
bool sameExchange(const Warm& warm, const HttpRequest& request, const std::string& origin) {
    return warm.origin == origin && warm.request.url.host == request.url.host &&
           warm.request.url.requestTarget() == request.url.requestTarget() &&
           warm.request.headers == request.headers;
}

}  // namespace

struct CurlTransport::State {
    std::mutex mutex;  // guards everything below but a busy lane's handles
    std::optional<TransportEnvironment> environment;
    TransportLimits limits;
    std::vector<std::unique_ptr<Lane>> lanes;

    std::condition_variable idleChanged;
    std::thread idleWatch;  // started with the first kept connection
    bool stopping = false;

    std::vector<std::unique_ptr<Warm>> warms;  // opened ahead, until claimed or ended

    // By connectionKey: the shortest idle time after which the device was
    // seen to have closed a connection.
    std::map<std::string, Clock::duration> closedAfter;

    ~State();

    Exchanged exchange(const HttpRequest& request, std::size_t bodyLimit);

    void warm(const HttpRequest& request, std::chrono::milliseconds due);
    void runWarm(Warm& warm);
    // The outcome of the warm exchange like `request`, when one was waiting
    // for it and its request went out; nothing: the exchange connects afresh.
    std::optional<Exchanged> claimWarm(const HttpRequest& request, const std::string& origin,
                                       std::size_t bodyLimit);
    // Threads of warm exchanges that ended unclaimed, taken out of `warms`; with `mutex` held.
    std::vector<std::thread> takeEndedWarms();

    const TransportEnvironment& settings();
    Lane& takeLane(const std::string& origin);
    void giveBack(Lane& lane, const RunEnd& end, const Exchange& ex, const std::string& origin);

    // How long a connection to `origin` is trusted once idle (kTrustedIdle,
    // or half of what the device was seen to allow).
    Clock::duration trustedIdle(const std::string& origin) const;
    void learnClosed(const std::string& origin, Clock::duration idle);
    // Closes the connections free lanes keep to `origin`, but `except`'s.
    void dropKept(const std::string& origin, const Lane* except = nullptr);

    void watchIdle();
};

namespace {

// Where a request's connection leads: the same text means the same pooled connection may serve.
std::string connectionKey(const Url& url, const TransportEnvironment& environment) {
    return url.scheme + "://" + url.host + " " + kolvo::proxyFor(url, environment);
}

std::optional<RequestFailure> setUp(Lane& lane) {
    if (!lane.multi) {
        globalInit();
        lane.multi = curl_multi_init();
        lane.easy = curl_easy_init();
        if (!lane.multi || !lane.easy) {
            lane.closeConnections();
            return RequestFailure{"cannot set up the HTTP client"};
        }
        curl_multi_setopt(lane.multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
    }
    curl_easy_reset(lane.easy);
    return std::nullopt;
}

void configure(CURL* easy, const HttpRequest& request, Transfer& transfer,
               const TransportEnvironment& environment, const TransportLimits& limits) {
    const Url& url = request.url;
    const bool https = url.scheme == "https";
    const std::string proxy = kolvo::proxyFor(url, environment);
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
    if (!environment.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, environment.caFile.c_str());
    if (!environment.caDirectory.empty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, environment.caDirectory.c_str());

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, curl_exchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, curl_exchange::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, curl_exchange::onSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, curl_exchange::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer.ex);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, curl_exchange::onPrerequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer.ex);
}

Bound phaseBound(Exchange& ex, const TransportLimits& limits, Clock::time_point start,
                 Clock::time_point now) {
    if (ex.head.complete()) {
        // The answer is given once its head is in (makeAnswer), so this
        // bound only ends the read of the body: no failure of it is seen.
        return {ex.headDoneAt + limits.answerBody, {}};
    }
    // A warm exchange's request leaves once it is claimed, long after its start.
    if (ex.sentAt) {
        return {*ex.sentAt + limits.answerHead,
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

// The end of the whole request, asked afresh on every turn: a warm
// exchange's changes when it is claimed or given up.
using DeadlineOf = std::function<std::optional<RequestDeadline>()>;

RunEnd runUntilDone(Lane& lane, const DeadlineOf& deadlineOf, Transfer& transfer,
                    const TransportLimits& limits) {
    CURLM* multi = lane.multi;
    CURL* easy = lane.easy;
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
        Bound bound = phaseBound(ex, limits, start, now);
        if (const std::optional<RequestDeadline> deadline = deadlineOf();
            deadline && deadline->at < bound.at)
            bound = {deadline->at, {deadline->expiredText(), FailureKind::kDeadline}};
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

// Whether the connection on `localPort`, one of `sockets`, is still open at
// the device's end.
bool stillOpen(const std::vector<curl_socket_t>& sockets, int localPort, bool plainHttp) {
    for (curl_socket_t socket : sockets) {
        if (platform::localPort(socket) == localPort)
            return !platform::peerClosedIdle(socket, plainHttp);
    }
    return false;
}

// curl's pre-request callback of a warm exchange: its connection is ready,
// and its request waits here until the exchange is claimed. Given up (the hold
// ran out, the transport ends), the transfer stops and curl closes the
// connection with nothing sent.
int holdRequest(void* user, char* /*primaryIp*/, char* /*localIp*/, int /*primaryPort*/,
                int localPort) {
    Warm& warm = *static_cast<Warm*>(user);
    Exchange& ex = warm.transfer.ex;
    if (ex.sentAt)
        return curl_exchange::letOut(ex) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    const Clock::time_point ready = Clock::now();
    std::unique_lock lock(*warm.mutex);
    warm.changed.wait_until(lock, warm.until, [&] { return warm.claimed || warm.cancelled; });
    if (!warm.claimed || warm.cancelled)
        return CURL_PREREQFUNC_ABORT;
    // A device may close a connection that brought no request in time: then
    // nothing goes out on it, and the exchange connects afresh. Once the
    // request is out, a failure is the request's, as on any connection.
    if (!stillOpen(ex.sockets, localPort, warm.request.url.scheme == "http")) {
        warm.closedByPeer = true;
        warm.idleAtClose = Clock::now() - ready;
        return CURL_PREREQFUNC_ABORT;
    }
    return curl_exchange::letOut(ex) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

}  // namespace

CurlTransport::State::~State() {
    std::vector<std::thread> warmThreads;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (const std::unique_ptr<Warm>& warm : warms) {
            warm->cancelled = true;
            warm->changed.notify_all();
            if (!warm->ended && warm->lane && warm->lane->multi)
                curl_multi_wakeup(warm->lane->multi);
            warmThreads.push_back(std::move(warm->thread));
        }
    }
    for (std::thread& thread : warmThreads) {
        if (thread.joinable())
            thread.join();
    }
    warms.clear();
    idleChanged.notify_all();
    if (idleWatch.joinable())
        idleWatch.join();
    lanes.clear();
}

Clock::duration CurlTransport::State::trustedIdle(const std::string& origin) const {
    const auto seen = closedAfter.find(origin);
    if (seen == closedAfter.end())
        return kTrustedIdle;
    return std::min<Clock::duration>(kTrustedIdle, seen->second / 2);
}

void CurlTransport::State::learnClosed(const std::string& origin, Clock::duration idle) {
    auto [seen, added] = closedAfter.emplace(origin, idle);
    if (!added)
        seen->second = std::min(seen->second, idle);
}

void CurlTransport::State::dropKept(const std::string& origin, const Lane* except) {
    for (const std::unique_ptr<Lane>& lane : lanes) {
        if (lane.get() != except && !lane->busy && !lane->idleSince.empty() &&
            lane->lastOrigin == origin)
            lane->closeConnections();
    }
}

void CurlTransport::State::watchIdle() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        Clock::time_point expiry = Clock::time_point::max();
        for (const std::unique_ptr<Lane>& lane : lanes) {
            if (lane->busy || lane->idleSince.empty())
                continue;
            // Past the time it is trusted for, a connection serves no request:
            // it is closed rather than left open at the device.
            const Clock::time_point end =
                lane->idleSince.begin()->second +
                std::min<Clock::duration>(limits.idleConnection, trustedIdle(lane->lastOrigin));
            if (Clock::now() >= end) {
                lane->closeConnections();
            } else {
                expiry = std::min(expiry, end);
            }
        }
        if (expiry == Clock::time_point::max())
            idleChanged.wait(lock);
        else
            idleChanged.wait_until(lock, expiry);
    }
}

const TransportEnvironment& CurlTransport::State::settings() {
    if (!environment)
        environment = TransportEnvironment::fromProcess();
    return *environment;
}

// A free lane, the one whose kept connection leads to `origin` first, else
// one with nothing kept, else any free one, else a new one. A kept connection
// past its trusted time, or that the device closed, is closed and not used.
Lane& CurlTransport::State::takeLane(const std::string& origin) {
    Lane* chosen = nullptr;
    const Clock::time_point now = Clock::now();
    for (const std::unique_ptr<Lane>& lane : lanes) {
        if (lane->busy)
            continue;
        if (!lane->idleSince.empty() && lane->lastOrigin == origin) {
            const auto [socket, since] = *lane->idleSince.begin();
            if (now - since >= trustedIdle(origin)) {
                lane->closeConnections();
            } else if (platform::peerClosedIdle(socket, true)) {
                // Once an exchange is over, anything the device sends on
                // the connection is a farewell, over TLS too.
                learnClosed(origin, now - since);
                lane->closeConnections();
            } else {
                chosen = lane.get();
                break;
            }
        }
        if (!chosen || (lane->idleSince.empty() && !chosen->idleSince.empty()))
            chosen = lane.get();
    }
    if (!chosen) {
        lanes.push_back(std::make_unique<Lane>());
        chosen = lanes.back().get();
    }
    chosen->busy = true;
    return *chosen;
}

void CurlTransport::State::giveBack(Lane& lane, const RunEnd& end, const Exchange& ex,
                                    const std::string& origin) {
    lane.busy = false;
    // A socket number opened anew belonged to a connection that is gone.
    for (curl_socket_t s : ex.sockets)
        lane.idleSince.erase(s);
    if (end.keptSocket == CURL_SOCKET_BAD) {
        // Nothing kept: the lane's handles go too, so that a lane holds
        // descriptors only while it holds a connection.
        lane.closeConnections();
        return;
    }
    lane.idleSince.clear();
    lane.idleSince[end.keptSocket] = Clock::now();
    lane.lastOrigin = origin;
    // One connection kept to a device: the one used last.
    dropKept(origin, &lane);
    if (!idleWatch.joinable() && !stopping)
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
    return state_->exchange(request, bodyLimit);
}

std::string CurlTransport::proxyFor(const Url& url) const {
    std::lock_guard lock(state_->mutex);
    return kolvo::proxyFor(url, state_->settings());
}

void CurlTransport::warm(const HttpRequest& request, std::chrono::milliseconds due) {
    state_->warm(request, due);
}

Exchanged CurlTransport::State::exchange(const HttpRequest& request, std::size_t bodyLimit) {
    if (auto refused = curl_exchange::checkRequest(request))
        return *refused;
    const TransportEnvironment* environmentUsed = nullptr;
    std::string origin;
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex);
        environmentUsed = &settings();  // set once, never changed after
        origin = connectionKey(request.url, *environmentUsed);
        ended = takeEndedWarms();
    }
    for (std::thread& thread : ended)
        thread.join();
    if (std::optional<Exchanged> warmed = claimWarm(request, origin, bodyLimit))
        return std::move(*warmed);
    Lane* lane = nullptr;
    {
        std::lock_guard lock(mutex);
        lane = &takeLane(origin);
    }
    // The lane is this exchange's alone until it is given back.
    if (auto failed = setUp(*lane)) {
        std::lock_guard lock(mutex);
        lane->busy = false;
        return *failed;
    }
    Transfer transfer;
    std::optional<curl_exchange::Slist> fields = curl_exchange::fieldList(request);
    if (!fields) {
        std::lock_guard lock(mutex);
        lane->busy = false;
        return RequestFailure{"out of memory"};
    }
    transfer.fields = std::move(*fields);
    transfer.ex.bodyLimit = std::min(bodyLimit, limits.answerBodyBytes);
    configure(lane->easy, request, transfer, *environmentUsed, limits);
    const RunEnd end = runUntilDone(
        *lane, [&request] { return request.deadline; }, transfer, limits);
    {
        std::lock_guard lock(mutex);
        giveBack(*lane, end, transfer.ex, origin);
    }
    return curl_exchange::makeAnswer(transfer, end);
}

void CurlTransport::State::warm(const HttpRequest& request, std::chrono::milliseconds due) {
    if (due < std::chrono::milliseconds::zero() || curl_exchange::checkRequest(request))
        return;
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex);
        ended = takeEndedWarms();
        if (!stopping && warms.size() < kMaxWarmConnections) {
            auto warm = std::make_unique<Warm>();
            warm->request = request;
            warm->request.deadline.reset();
            warm->origin = connectionKey(request.url, settings());
            const Clock::time_point now = Clock::now();
            warm->due = now + due;
            warm->until = warm->due + kWarmGrace;
            // Opened no earlier than the device can be trusted to keep it.
            warm->connectAt = std::max(now, warm->due - trustedIdle(warm->origin));
            warm->mutex = &mutex;
            Warm& started = *warm;
            warms.push_back(std::move(warm));
            started.thread = std::thread([this, &started] { runWarm(started); });
        }
    }
    for (std::thread& thread : ended)
        thread.join();
}

void CurlTransport::State::runWarm(Warm& warm) {
    {
        std::unique_lock lock(mutex);
        const auto givenUp = [&] { return warm.claimed || warm.cancelled; };
        // The connection kept from before would be past its trusted time at
        // the request: it gives way to this one, a little ahead, so that the
        // device holds one connection of ours.
        if (!warm.changed.wait_until(lock, warm.connectAt - kHandOver, givenUp)) {
            dropKept(warm.origin);
            warm.changed.wait_until(lock, warm.connectAt, givenUp);
        }
        if (!givenUp()) {
            // A lane that keeps nothing, its multi handle there to be woken
            // from the start.
            warm.lane = &takeLane({});
            if (setUp(*warm.lane)) {
                warm.lane->busy = false;
                warm.lane = nullptr;
            }
        }
        if (!warm.lane) {
            // Never opened: its exchange, if one comes, connects itself.
            warm.ended = true;
            warm.changed.notify_all();
            return;
        }
    }
    Lane& lane = *warm.lane;
    RunEnd end;
    if (std::optional<curl_exchange::Slist> fields = curl_exchange::fieldList(warm.request)) {
        warm.transfer.fields = std::move(*fields);
        const TransportEnvironment* environmentUsed = nullptr;
        {
            std::lock_guard lock(mutex);
            environmentUsed = &settings();
        }
        configure(lane.easy, warm.request, warm.transfer, *environmentUsed, limits);
        // A connection of its own, whose socket holdRequest can look at.
        curl_easy_setopt(lane.easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(lane.easy, CURLOPT_PREREQFUNCTION, holdRequest);
        curl_easy_setopt(lane.easy, CURLOPT_PREREQDATA, &warm);
        // Until claimed, the hold bounds it; given up, it ends at once.
        const DeadlineOf deadlineOf = [this, &warm]() -> std::optional<RequestDeadline> {
            std::lock_guard lock(mutex);
            if (warm.cancelled)
                return RequestDeadline{Clock::now(), {}};
            if (warm.claimed)
                return warm.request.deadline;
            return RequestDeadline{warm.until, {}};
        };
        end = runUntilDone(lane, deadlineOf, warm.transfer, limits);
    } else {
        end.stopped = {"out of memory"};
    }
    std::lock_guard lock(mutex);
    // A connection whose request never went out is not kept.
    if (!warm.transfer.ex.sentAt)
        lane.closeConnections();
    giveBack(lane, end, warm.transfer.ex, warm.origin);
    if (warm.closedByPeer)
        learnClosed(warm.origin, warm.idleAtClose);
    // Its connection could not be opened: the attempt is its request's, which
    // takes the failure rather than trying once more.
    warm.failed = !warm.claimed && !warm.cancelled && Clock::now() < warm.until;
    warm.end = std::move(end);
    warm.ended = true;
    warm.changed.notify_all();
}

std::optional<Exchanged> CurlTransport::State::claimWarm(const HttpRequest& request,
                                                         const std::string& origin,
                                                         std::size_t bodyLimit) {
    std::unique_lock lock(mutex);
    // The one opened for this request's time, not one for a later time.
    const Clock::time_point now = Clock::now();
    auto found = std::find_if(warms.begin(), warms.end(), [&](const std::unique_ptr<Warm>& warm) {
        return !warm->claimed && !warm->cancelled && (!warm->ended || warm->failed) &&
               warm->connectAt <= now && sameExchange(*warm, request, origin);
    });
    if (found == warms.end())
        return std::nullopt;
    Warm* warm = found->get();
    warm->request.deadline = request.deadline;
    warm->transfer.ex.bodyLimit = std::min(bodyLimit, limits.answerBodyBytes);
    warm->claimed = true;
    warm->changed.notify_all();
    warm->changed.wait(lock, [warm] { return warm->ended; });

    found = std::find_if(warms.begin(), warms.end(),
                         [warm](const std::unique_ptr<Warm>& w) { return w.get() == warm; });
    std::unique_ptr<Warm> taken = std::move(*found);
    warms.erase(found);
    lock.unlock();
    taken->thread.join();

    // Never opened, or closed by the device before the request went out on
    // it: the exchange connects itself. Otherwise the outcome is the
    // request's: its answer, or the failure to connect, which is not tried again.
    if (!taken->lane || taken->closedByPeer)
        return std::nullopt;
    return curl_exchange::makeAnswer(taken->transfer, taken->end);
}

std::vector<std::thread> CurlTransport::State::takeEndedWarms() {
    std::vector<std::thread> threads;
    const Clock::time_point now = Clock::now();
    std::erase_if(warms, [&](std::unique_ptr<Warm>& warm) {
        if (!warm->ended || warm->claimed || (warm->failed && now < warm->until))
            return false;
        threads.push_back(std::move(warm->thread));
        return true;
    });
    return threads;
}

Transport& processTransport() {
    static CurlTransport transport;
    return transport;
}

}  // namespace kolvo

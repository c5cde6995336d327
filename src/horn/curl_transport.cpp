#include "horn/curl_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "horn/curl_exchange.hpp"
#include "horn/curl_lane.hpp"
#include "horn/curl_transport_platform.hpp"
#include "horn/early_connection.hpp"

namespace kolvo {

namespace {

using curl_exchange::Clock;
using curl_exchange::Exchange;
using curl_exchange::RunEnd;
using curl_exchange::Transfer;
using curl_lane::Lane;

}  // namespace

struct CurlTransport::State final : LanePool {
    std::mutex mutex;  // guards everything below but a busy lane's handles
    std::optional<TransportEnvironment> environment;
    TransportLimits limits;
    std::vector<std::unique_ptr<Lane>> lanes;
    IdleTrust trust;

    std::condition_variable idleChanged;
    std::thread idleWatch;  // started with the first kept connection
    bool stopping = false;

    EarlyConnections early{mutex, *this, trust, limits};

    ~State() override;

    Exchanged exchange(const HttpRequest& request, std::size_t bodyLimit);

    // LanePool, with `mutex` held.
    const TransportEnvironment& settings() override;
    // A free lane, the one whose kept connection leads to `origin` first,
    // else one with nothing kept, else any free one, else a new one. A kept
    // connection past its trusted time, or that the device closed, is closed
    // and not used.
    Lane& takeLane(const std::string& origin) override;
    void giveBack(Lane& lane, const RunEnd& end, const Exchange& ex,
                  const std::string& origin) override;
    void dropKept(const std::string& origin) override { dropKeptBut(origin, nullptr); }
    // Closes the connections free lanes keep to `origin`, but `except`'s.
    void dropKeptBut(const std::string& origin, const Lane* except);

    void watchIdle();
};

CurlTransport::State::~State() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    early.stop();
    idleChanged.notify_all();
    if (idleWatch.joinable())
        idleWatch.join();
    lanes.clear();
}

void CurlTransport::State::dropKeptBut(const std::string& origin, const Lane* except) {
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
                std::min<Clock::duration>(limits.idleConnection, trust.trusted(lane->lastOrigin));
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

Lane& CurlTransport::State::takeLane(const std::string& origin) {
    Lane* chosen = nullptr;
    const Clock::time_point now = Clock::now();
    for (const std::unique_ptr<Lane>& lane : lanes) {
        if (lane->busy)
            continue;
        if (!lane->idleSince.empty() && lane->lastOrigin == origin) {
            const auto [socket, since] = *lane->idleSince.begin();
            if (now - since >= trust.trusted(origin)) {
                lane->closeConnections();
            } else if (platform::peerClosedIdle(socket, origin.starts_with("http://"))) {
                // Plain HTTP has the device say nothing unasked but a
                // farewell (a 408); HTTP/2 over TLS may well speak.
                trust.learnClosed(origin, now - since);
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
    dropKeptBut(origin, &lane);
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
    if (due < std::chrono::milliseconds::zero() || curl_exchange::checkRequest(request))
        return;
    std::string origin;
    {
        std::lock_guard lock(state_->mutex);
        origin = curl_lane::connectionKey(request.url, state_->settings());
    }
    state_->early.open(request, origin, due);
}

Exchanged CurlTransport::State::exchange(const HttpRequest& request, std::size_t bodyLimit) {
    if (auto refused = curl_exchange::checkRequest(request))
        return *refused;
    const TransportEnvironment* environmentUsed = nullptr;
    std::string origin;
    {
        std::lock_guard lock(mutex);
        environmentUsed = &settings();  // set once, never changed after
        origin = curl_lane::connectionKey(request.url, *environmentUsed);
    }
    early.reap();
    if (std::optional<Exchanged> claimed = early.claim(request, origin, bodyLimit))
        return std::move(*claimed);
    Lane* lane = nullptr;
    {
        std::lock_guard lock(mutex);
        lane = &takeLane(origin);
    }
    // The lane is this exchange's alone until it is given back.
    if (auto failed = curl_lane::setUp(*lane)) {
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
    curl_lane::configure(lane->easy, request, transfer, *environmentUsed, limits);
    const RunEnd end = curl_lane::runUntilDone(
        *lane, [&request] { return request.deadline; }, transfer, limits);
    {
        std::lock_guard lock(mutex);
        giveBack(*lane, end, transfer.ex, origin);
    }
    return curl_exchange::makeAnswer(transfer, end);
}

Transport& processTransport() {
    static CurlTransport transport;
    return transport;
}

}  // namespace kolvo

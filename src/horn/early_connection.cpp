#include "horn/early_connection.hpp"

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "horn/curl_transport_platform.hpp"

namespace kolvo {

using curl_exchange::Exchange;
using curl_exchange::RunEnd;
using curl_exchange::Transfer;
using curl_lane::Lane;

Clock::duration IdleTrust::trusted(const std::string& origin) const {
    const auto seen = closedAfter_.find(origin);
    if (seen == closedAfter_.end())
        return kTrustedIdle;
    return std::min<Clock::duration>(kTrustedIdle, seen->second / 2);
}

void IdleTrust::learnClosed(const std::string& origin, Clock::duration idle) {
    auto [seen, added] = closedAfter_.emplace(origin, idle);
    if (!added)
        seen->second = std::min(seen->second, idle);
}

EarlyTimes earlyTimes(Clock::time_point now, Clock::time_point due, Clock::duration trusted) {
    const Clock::time_point connectAt = std::max(now, due - trusted);
    return {std::max(now, connectAt - kHandOver), connectAt, std::max(now, due) + kEarlyGrace};
}

// One early connection. Its thread connects on a lane of its own and then
// waits in curl's pre-request callback (holdRequest), the request unsent;
// claimed, it carries out the claimant's exchange.
struct EarlyConnections::Early {
    HttpRequest request;  // its deadline is the claimant's, once claimed
    std::string origin;   // connectionKey
    EarlyTimes times;
    Lane* lane = nullptr;  // once its connection is being opened
    Transfer transfer;
    RunEnd end;
    // Its connection was up and the device closed it before the claim; and
    // how long after the connection was ready.
    bool closedByDevice = false;
    Clock::duration idleAtClose{};
    // When its connection was ready, the request held.
    std::optional<Clock::time_point> readyAt;

    // Guarded by the transport's mutex.
    bool claimed = false;
    bool cancelled = false;
    bool ended = false;
    bool failed = false;  // ended unclaimed, failing to connect: its claimant's failure
    std::condition_variable changed;

    std::mutex* mutex = nullptr;  // the transport's
    std::thread thread;
};

namespace {

using Early = EarlyConnections::Early;

// Whether `request` is the exchange `early` was opened for: the same
// connection, and the same bytes on the wire.
bool sameExchange(const Early& early, const HttpRequest& request, const std::string& origin) {
    return early.origin == origin && early.request.url.host == request.url.host &&
           early.request.url.requestTarget() == request.url.requestTarget() &&
           early.request.headers == request.headers;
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

// curl's pre-request callback of an early connection: its connection is
// ready, and its request waits here until it is claimed. Given up (unclaimed
// in time, the transport ends), the transfer stops and curl closes the
// connection with nothing sent.
int holdRequest(void* user, char* /*primaryIp*/, char* /*localIp*/, int /*primaryPort*/,
                int localPort) {
    Early& early = *static_cast<Early*>(user);
    Exchange& ex = early.transfer.ex;
    if (ex.sentAt)
        return curl_exchange::letOut(ex) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    const Clock::time_point ready = Clock::now();
    std::unique_lock lock(*early.mutex);
    early.readyAt = ready;
    early.changed.wait_until(lock, early.times.until,
                             [&] { return early.claimed || early.cancelled; });
    if (!early.claimed || early.cancelled)
        return CURL_PREREQFUNC_ABORT;
    // A device may close a connection that brought no request in time: then
    // nothing goes out on it, and the exchange connects afresh. Once the
    // request is out, a failure is the request's, as on any connection.
    if (!stillOpen(ex.sockets, localPort, early.request.url.scheme == "http")) {
        early.closedByDevice = true;
        early.idleAtClose = Clock::now() - ready;
        return CURL_PREREQFUNC_ABORT;
    }
    return curl_exchange::letOut(ex) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

}  // namespace

EarlyConnections::EarlyConnections(std::mutex& mutex, LanePool& pool, IdleTrust& trust,
                                   const TransportLimits& limits)
    : mutex_(mutex), pool_(pool), trust_(trust), limits_(limits) {}

EarlyConnections::~EarlyConnections() {
    stop();
}

void EarlyConnections::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const std::unique_ptr<Early>& early : earlies_) {
            early->cancelled = true;
            early->changed.notify_all();
            if (!early->ended && early->lane && early->lane->multi)
                curl_multi_wakeup(early->lane->multi);
            threads.push_back(std::move(early->thread));
        }
    }
    for (std::thread& thread : threads) {
        if (thread.joinable())
            thread.join();
    }
    std::lock_guard lock(mutex_);
    earlies_.clear();
}

void EarlyConnections::reap() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        ended = takeEnded();
    }
    for (std::thread& thread : ended)
        thread.join();
}

void EarlyConnections::open(const HttpRequest& request, const std::string& origin,
                            std::chrono::milliseconds due) {
    reap();
    std::lock_guard lock(mutex_);
    if (stopping_ || earlies_.size() >= kMax)
        return;
    auto early = std::make_unique<Early>();
    early->request = request;
    early->request.deadline.reset();
    early->origin = origin;
    const Clock::time_point now = Clock::now();
    early->times = earlyTimes(now, now + due, trust_.trusted(origin));
    early->mutex = &mutex_;
    Early& started = *early;
    earlies_.push_back(std::move(early));
    started.thread = std::thread([this, &started] { run(started); });
}

void EarlyConnections::run(Early& early) {
    {
        std::unique_lock lock(mutex_);
        const auto givenUp = [&] { return early.claimed || early.cancelled; };
        // The connection kept from before would be past its trusted time at
        // the request: it gives way to this one, a little ahead.
        if (!early.changed.wait_until(lock, early.times.dropKeptAt, givenUp)) {
            pool_.dropKept(early.origin);
            early.changed.wait_until(lock, early.times.connectAt, givenUp);
        }
        if (!givenUp()) {
            // A lane that keeps nothing, its multi handle there to be woken
            // from the start.
            early.lane = &pool_.takeLane({});
            if (curl_lane::setUp(*early.lane)) {
                early.lane->busy = false;
                early.lane = nullptr;
            }
        }
        if (!early.lane) {
            // Never opened: its exchange, if one comes, connects itself.
            early.ended = true;
            early.changed.notify_all();
            return;
        }
    }
    Lane& lane = *early.lane;
    RunEnd end;
    if (std::optional<curl_exchange::Slist> fields = curl_exchange::fieldList(early.request)) {
        early.transfer.fields = std::move(*fields);
        const TransportEnvironment* environment = nullptr;
        {
            std::lock_guard lock(mutex_);
            environment = &pool_.settings();
        }
        curl_lane::configure(lane.easy, early.request, early.transfer, *environment, limits_);
        // A connection of its own, whose socket holdRequest can look at.
        curl_easy_setopt(lane.easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(lane.easy, CURLOPT_PREREQFUNCTION, holdRequest);
        curl_easy_setopt(lane.easy, CURLOPT_PREREQDATA, &early);
        // Unclaimed, its grace bounds it; given up, it ends at once.
        const curl_lane::DeadlineOf deadlineOf = [this,
                                                  &early]() -> std::optional<RequestDeadline> {
            std::lock_guard lock(mutex_);
            if (early.cancelled)
                return RequestDeadline{Clock::now(), {}};
            if (early.claimed)
                return early.request.deadline;
            return RequestDeadline{early.times.until, {}};
        };
        end = curl_lane::runUntilDone(lane, deadlineOf, early.transfer, limits_);
    } else {
        end.stopped = {"out of memory"};
    }
    std::lock_guard lock(mutex_);
    // A connection whose request never went out is not kept.
    if (!early.transfer.ex.sentAt)
        lane.closeConnections();
    pool_.giveBack(lane, end, early.transfer.ex, early.origin);
    if (early.closedByDevice)
        trust_.learnClosed(early.origin, early.idleAtClose);
    // Closed without an answer once the request went out: a close by the
    // device may have crossed the request on its way (a device that acts and
    // hangs up looks the same, and costs only a later connection next time).
    const Exchange& ex = early.transfer.ex;
    if (ex.sentAt && early.readyAt && curl_exchange::closedWithoutAnswer(early.transfer, end))
        trust_.learnClosed(early.origin, *ex.sentAt - *early.readyAt);
    early.failed = !early.claimed && !early.cancelled && Clock::now() < early.times.until;
    early.end = std::move(end);
    early.ended = true;
    early.changed.notify_all();
}

std::optional<Exchanged> EarlyConnections::claim(const HttpRequest& request,
                                                 const std::string& origin, std::size_t bodyLimit) {
    std::unique_lock lock(mutex_);
    // The one opened for this request's time, not one for a later time.
    const Clock::time_point now = Clock::now();
    auto found =
        std::find_if(earlies_.begin(), earlies_.end(), [&](const std::unique_ptr<Early>& early) {
            return !early->claimed && !early->cancelled && (!early->ended || early->failed) &&
                   early->times.connectAt <= now && sameExchange(*early, request, origin);
        });
    if (found == earlies_.end())
        return std::nullopt;
    Early* early = found->get();
    early->request.deadline = request.deadline;
    early->transfer.ex.bodyLimit = std::min(bodyLimit, limits_.answerBodyBytes);
    early->claimed = true;
    early->changed.notify_all();
    early->changed.wait(lock, [early] { return early->ended; });

    found = std::find_if(earlies_.begin(), earlies_.end(),
                         [early](const std::unique_ptr<Early>& e) { return e.get() == early; });
    std::unique_ptr<Early> taken = std::move(*found);
    earlies_.erase(found);
    lock.unlock();
    taken->thread.join();

    // Never opened, or closed by the device before the request went out on
    // it: the exchange connects itself. Otherwise the outcome is the
    // request's: its answer, or the failure to connect, not tried again.
    if (!taken->lane || taken->closedByDevice)
        return std::nullopt;
    return curl_exchange::makeAnswer(taken->transfer, taken->end);
}

std::vector<std::thread> EarlyConnections::takeEnded() {
    std::vector<std::thread> threads;
    const Clock::time_point now = Clock::now();
    std::erase_if(earlies_, [&](std::unique_ptr<Early>& early) {
        if (!early->ended || early->claimed || (early->failed && now < early->times.until))
            return false;
        threads.push_back(std::move(early->thread));
        return true;
    });
    return threads;
}

}  // namespace kolvo

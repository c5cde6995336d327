// Connections opened ahead of their exchange (CurlTransport::warm), and what
// the transport learns of how long each device keeps an idle connection open.
//
// An early connection is opened at the time its device is trusted for before
// its exchange is due (IdleTrust), the connection kept to that device closed
// a little before (kHandOver), so that the device holds one connection of
// ours. It connects (TLS included) on a lane of its own, on a thread of its
// own, and waits in curl's pre-request callback, its request unsent, until
// the exchange like it claims it, soon after it is due, or the transport
// ends. Claimed, it first looks whether the device closed it meanwhile (then
// nothing goes out on it, the claimant connects itself, and the device's idle
// time is learnt); otherwise the claimant's request goes out on it, and the
// claimant takes the outcome; should the connection close without an answer
// then, the device's close may have crossed the request, and the idle time
// it had is learnt too. A connection that could not be opened gives its
// failure to its claimant: the attempt was the request's one attempt.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "horn/curl_exchange.hpp"
#include "horn/curl_lane.hpp"
#include "horn/transport_settings.hpp"

namespace kolvo {

using curl_exchange::Clock;

// How long each device (by connectionKey) is trusted to keep an idle
// connection open at its end: kTrustedIdle, or half the shortest idle time
// after which it was seen to have closed one, if less. A request never goes
// out on a connection idle longer than that, so that a device's own close
// cannot cross it on the way.
class IdleTrust {
  public:
    // For a device not seen closing a connection: one that closes idle
    // connections after about a second still sees the request well before.
    static constexpr std::chrono::milliseconds kTrustedIdle{750};

    Clock::duration trusted(const std::string& origin) const;
    // The device closed a connection (or spoke on it unasked) that had been
    // idle for `idle`.
    void learnClosed(const std::string& origin, Clock::duration idle);

  private:
    std::map<std::string, Clock::duration> closedAfter_;
};

// How long before an early connection is opened the one kept to the same
// device is closed: a device that takes one connection at a time has seen
// the close by then and takes the new one.
inline constexpr std::chrono::milliseconds kHandOver{150};
// How long an early connection waits for its exchange past the time it is due.
inline constexpr std::chrono::seconds kEarlyGrace{2};

// The times of an early connection asked for at `now`, its exchange due at
// `due`, its device trusted for `trusted`: the kept connection closed, its
// own opened, and it closed unclaimed.
struct EarlyTimes {
    Clock::time_point dropKeptAt;
    Clock::time_point connectAt;
    Clock::time_point until;
};
EarlyTimes earlyTimes(Clock::time_point now, Clock::time_point due, Clock::duration trusted);

// What early connections take from the transport's lanes; called with the
// transport's mutex held.
class LanePool {
  public:
    virtual ~LanePool() = default;
    virtual curl_lane::Lane& takeLane(const std::string& origin) = 0;
    virtual void giveBack(curl_lane::Lane& lane, const curl_exchange::RunEnd& end,
                          const curl_exchange::Exchange& ex, const std::string& origin) = 0;
    // Closes the connection kept to `origin`, if one is.
    virtual void dropKept(const std::string& origin) = 0;
    virtual const TransportEnvironment& settings() = 0;
};

// The early connections of one transport.
class EarlyConnections {
  public:
    // At most this many wait at a time (two horn times a second apart of the
    // longest list of horns); further ones are not opened.
    static constexpr std::size_t kMax = 128;

    // `mutex` is the transport's, and guards `pool` and `trust` too.
    EarlyConnections(std::mutex& mutex, LanePool& pool, IdleTrust& trust,
                     const TransportLimits& limits);
    ~EarlyConnections();  // stop()
    EarlyConnections(const EarlyConnections&) = delete;
    EarlyConnections& operator=(const EarlyConnections&) = delete;

    // Without the mutex held, from here on. Opens one for `request`, whose
    // connection leads to `origin`, due in `due`; returns at once.
    void open(const HttpRequest& request, const std::string& origin, std::chrono::milliseconds due);
    // The outcome of `request` on the early connection opened for it, if one
    // is open (or failed to open) by now; nothing: the claimant connects itself.
    std::optional<Exchanged> claim(const HttpRequest& request, const std::string& origin,
                                   std::size_t bodyLimit);
    // Waits for the threads of those that ended unclaimed.
    void reap();
    // Ends every one at once, with nothing sent; none opens after.
    void stop();

    struct Early;  // one of them (the source file's)

  private:
    void run(Early& early);
    // Threads of those that ended unclaimed, taken out; with the mutex held.
    std::vector<std::thread> takeEnded();

    std::mutex& mutex_;
    LanePool& pool_;
    IdleTrust& trust_;
    const TransportLimits& limits_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Early>> earlies_;  // until claimed or ended
};

}  // namespace kolvo

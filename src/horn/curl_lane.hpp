// A lane: one exchange at a time on curl handles of its own, and the one
// connection those keep; how an exchange is set up on it and carried out
// within its bounds. Shared by the transport and its early connections.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "horn/curl_exchange.hpp"
#include "horn/transport_settings.hpp"

namespace kolvo::curl_lane {

using curl_exchange::Clock;

// Exchanges that overlap each take a lane of their own, so a horn that hangs
// holds up only its own lane. A lane holds descriptors (its handles' own and
// its connection) only while it holds a connection.
struct Lane {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool busy = false;
    std::string lastOrigin;  // where its kept connection leads (connectionKey)
    // The connection kept for reuse, by socket, with the end of its last use.
    std::map<curl_socket_t, Clock::time_point> idleSince;

    Lane() = default;
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;
    ~Lane() { closeConnections(); }

    // Closes its connection and lets go of its handles.
    void closeConnections();
};

// Where a request's connection leads: the same text means the same kept connection may serve.
std::string connectionKey(const Url& url, const TransportEnvironment& environment);

// Makes the lane's handles, if it has none, and resets them.
std::optional<RequestFailure> setUp(Lane& lane);

// Sets up the lane's exchange of `request`, filling `transfer`; the request
// goes out once at most (curl_exchange::onPrerequest).
void configure(CURL* easy, const HttpRequest& request, curl_exchange::Transfer& transfer,
               const TransportEnvironment& environment, const TransportLimits& limits);

// The end of the whole request, asked afresh on every turn: an early
// connection's changes when it is claimed or given up.
using DeadlineOf = std::function<std::optional<RequestDeadline>()>;

// Carries out the configured exchange within the limits' bounds for each of
// its phases and the request's deadline.
curl_exchange::RunEnd runUntilDone(Lane& lane, const DeadlineOf& deadlineOf,
                                   curl_exchange::Transfer& transfer,
                                   const TransportLimits& limits);

}  // namespace kolvo::curl_lane

// The process-wide HTTP transport on libcurl: one connection pool, proxies
// from the environment, TLS verified, HTTP/2 over TLS, gzip decoded.
//
// Once the final answer's head is in, the exchange gives that answer,
// whatever becomes of its body (late, short, in an unknown coding): the body
// is read within the limits below, and a connection whose body was not read
// cleanly to its end is closed rather than kept. Idle connections are closed
// by a background task of the transport once idle for the limit, also while
// no request runs.
//
// Safe to use from several threads at once: exchanges that overlap run side
// by side, each on curl handles of its own (a lane) that none of the others
// touches, so one that waits on a silent device holds up no other. A free
// lane whose kept connection leads to the same place is taken first, so
// requests one after another to one device reuse its connection.
//
// One connection kept to a device, the one used last, and only as long as the
// device is trusted to keep it open too: 750 ms once idle, or half the idle
// time after which the device was seen to close one, if shorter. A request
// never goes out on a connection older than that, so a device's own idle
// close cannot cross it on the way. curl never sends a request a second time:
// once it went out, a failure without an answer ends the exchange and says
// the horn may have sounded.
//
// A connection can be opened ahead of its exchange (warm), at the trusted
// time before the exchange is due: it closes the connection kept to that
// device, then waits in a lane of its own, connected and with its request
// unsent, for the exchange like it, which goes out on it at once. One that
// no exchange claims soon after it is due is closed unused; one the device
// closed meanwhile leaves its exchange to connect afresh, and teaches the
// transport the device's idle time; one that could not be opened gives its
// failure to its exchange, which does not try again.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "horn/transport.hpp"
#include "horn/transport_settings.hpp"
#include "horn/url.hpp"

namespace kolvo {

class CurlTransport final : public Transport {
  public:
    // Reads the process's environment at the first request.
    explicit CurlTransport(TransportLimits limits = {});
    // Uses `environment` as given.
    explicit CurlTransport(TransportEnvironment environment, TransportLimits limits = {});
    ~CurlTransport() override;

    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    Exchanged roundTrip(const HttpRequest& request, std::size_t bodyLimit) override;
    // The choice of proxy_choice.hpp over the environment the transport uses.
    std::string proxyFor(const Url& url) const override;
    // At most EarlyConnections::kMax wait at a time (early_connection.hpp);
    // further ones are not opened.
    void warm(const HttpRequest& request, std::chrono::milliseconds due) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The one transport of the process: connection pool, proxies, TLS, HTTP/2.
Transport& processTransport();

}  // namespace kolvo

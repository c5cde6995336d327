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

#include "horn/proxy_choice.hpp"
#include "horn/transport.hpp"
#include "horn/url.hpp"

namespace kolvo {

// What the transport takes from the environment, read once: the proxy
// variables and the trusted authorities.
struct TransportEnvironment : ProxySettings {
    std::string caFile;       // trusted authorities replacing the system's file (SSL_CERT_FILE)
    std::string caDirectory;  // ... and the system's directory (SSL_CERT_DIR)

    // The process's environment now. The certificate variables are read only
    // where the TLS library itself honours them (not on Windows).
    static TransportEnvironment fromProcess();
};

// Limits of one exchange; each also ends at the request's deadline, if sooner.
struct TransportLimits {
    // Name resolution and connecting (to the proxy, where one is used).
    std::chrono::milliseconds connect{30'000};
    // The TLS handshake alone (and a proxy's tunnel), from the TCP connection being up.
    std::chrono::milliseconds tlsHandshake{10'000};
    // From the connection being ready to the whole head of the answer. The
    // device's wait is otherwise unbounded and would hold the schedule loop.
    std::chrono::milliseconds answerHead{30'000};
    // From the end of the head to the end of the body, as far as it is read.
    // The status decides the outcome once the head is in; the body only costs
    // its connection when it is late, short or faulty.
    std::chrono::milliseconds answerBody{250};
    // The most body bytes read of any answer, whatever the caller asks for; a
    // longer body is cut there and its connection closed.
    std::size_t answerBodyBytes = 2048;
    // An idle connection is closed after this long without use.
    std::chrono::milliseconds idleConnection{90'000};
};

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
    // At most kMaxWarmConnections wait at a time (two horn times a second
    // apart of the longest list of horns); further ones are not opened.
    void warm(const HttpRequest& request, std::chrono::milliseconds due) override;

    static constexpr std::size_t kMaxWarmConnections = 128;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The one transport of the process: connection pool, proxies, TLS, HTTP/2.
Transport& processTransport();

}  // namespace kolvo

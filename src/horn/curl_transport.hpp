// The process-wide HTTP transport on libcurl: one connection pool, proxies
// from the environment, TLS verified, HTTP/2 over TLS, gzip decoded.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/version.hpp"
#include "horn/transport.hpp"
#include "horn/url.hpp"

namespace kolvo {

// What the transport takes from the environment, read once.
struct TransportEnvironment {
    std::string httpProxy;    // HTTP_PROXY, else http_proxy
    std::string httpsProxy;   // HTTPS_PROXY, else https_proxy
    std::string noProxy;      // NO_PROXY, else no_proxy
    std::string caFile;       // trusted authorities replacing the system's file (SSL_CERT_FILE)
    std::string caDirectory;  // ... and the system's directory (SSL_CERT_DIR)

    // The process's environment now. The certificate variables are read only
    // where the TLS library itself honours them (not on Windows).
    static TransportEnvironment fromProcess();
};

// Time limits of one exchange.
struct TransportLimits {
    // Name resolution, connecting and the TLS handshake together.
    std::chrono::milliseconds connect{30'000};
    // The TLS handshake alone, from the TCP connection being up.
    std::chrono::milliseconds tlsHandshake{10'000};
    // From the connection being ready to the whole head of the answer. The
    // device's wait is otherwise unbounded and would hold the schedule loop.
    std::chrono::milliseconds answerHead{30'000};
    // From the end of the head to the end of the body (as far as it is read).
    std::chrono::milliseconds answerBody{30'000};
};

// The "User-Agent" product text.
inline constexpr std::string_view kUserAgent = kProductToken;

// The proxy URL a request to `url` goes through, empty for a direct connection.
std::string proxyFor(const Url& url, const TransportEnvironment& environment);

class CurlTransport final : public Transport {
  public:
    // Reads the process's environment at the first request.
    explicit CurlTransport(TransportLimits limits = {});
    // Uses `environment` as given.
    explicit CurlTransport(TransportEnvironment environment, TransportLimits limits = {});
    ~CurlTransport() override;

    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    Result<HttpResponse> roundTrip(const HttpRequest& request, std::size_t bodyLimit) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kolvo

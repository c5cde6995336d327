// The Digest layer: a transport that answers an HTTP Digest challenge once.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "horn/digest_challenge.hpp"
#include "horn/transport.hpp"

namespace kolvo {

class DigestTransport : public Transport {
  public:
    DigestTransport(std::string username, std::string password, Transport& next);
    Result<HttpResponse> roundTrip(const HttpRequest& request, std::size_t bodyLimit) override;

  private:
    std::string username_;
    std::string password_;
    Transport& next_;

    // A challenge accepted from a host and how many answers were computed from it.
    struct Remembered {
        DigestChallenge challenge;
        std::uint32_t count = 0;
    };

    // A copy of `request` answering `entry` with its next count.
    HttpRequest authorized(const HttpRequest& request, Remembered& entry);
    // After a 401 from `host`: keeps its usable challenge afresh, or forgets the host.
    void remember(const std::string& host, const DigestChallengeSearch& search);

    std::map<std::string, Remembered> memory_;  // by host name without port
};

}  // namespace kolvo

// The Digest layer: a transport that answers an HTTP Digest challenge once.
//
// The credentials are for the horn alone: the layer answers challenges only
// from the origin (scheme, host and port) of the horn's configured address.
// A request to any other origin (a redirect to another host or port, or from
// https to http) goes out bare, and its 401 comes back unanswered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "horn/digest_challenge.hpp"
#include "horn/transport.hpp"

namespace kolvo {

class DigestTransport : public Transport {
  public:
    // `horn` is the configured address; only its origin is answered.
    DigestTransport(std::string username, std::string password, const Url& horn, Transport& next);
    Exchanged roundTrip(const HttpRequest& request, std::size_t bodyLimit) override;
    std::string proxyFor(const Url& url) const override;

  private:
    std::string username_;
    std::string password_;
    std::string hornOrigin_;
    Transport& next_;

    // A challenge accepted from the horn and how many answers were computed from it.
    struct Remembered {
        DigestChallenge challenge;
        std::uint32_t count = 0;
    };

    // A copy of `request` answering `entry` with its next count.
    HttpRequest authorized(const HttpRequest& request, Remembered& entry);
    // After a 401 from the horn: keeps its usable challenge afresh, or forgets it.
    void remember(const DigestChallengeSearch& search);

    std::optional<Remembered> memory_;  // the challenge memory of the horn's origin
};

}  // namespace kolvo

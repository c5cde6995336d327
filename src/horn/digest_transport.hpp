// The Digest layer: a transport that answers an HTTP Digest challenge once.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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
    // Further members (the challenge memory per host) belong to the implementation.
};

}  // namespace kolvo

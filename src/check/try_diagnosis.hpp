// After a horn request that failed: the likely cause and what to do, in the
// words of the message guide. Device text quoted in them (what a challenge
// asks for, a Location) is written with visible escapes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "horn/transport.hpp"
#include "horn/url.hpp"

namespace kolvo {

// One exchange with the horn as the Digest layer saw it go by.
struct SeenExchange {
    Url url;                              // the address asked
    bool withCredentials = false;         // carried an "Authorization" field
    int status = 0;                       // 0 when no answer came
    std::vector<std::string> challenges;  // the answer's "WWW-Authenticate" values
    std::string location;                 // the answer's "Location", as sent
    std::string proxy;                    // the proxy it went through, empty for none
};

struct TryFacts {
    std::string url;                      // the url setting
    std::vector<SeenExchange> exchanges;  // in order; empty when nothing was sent
    // The kind of the request's failure, as the client logged it; none when
    // the last answer stands alone.
    std::optional<FailureKind> failure;
};

struct Diagnosis {
    std::string cause;
    std::string remedy;
    bool concernsProxy = false;  // the failure lies between this machine and the proxy
};

// Whether the request ended with the horn answering 200.
bool hornSounded(const TryFacts& facts);

// Nothing when the horn sounded.
std::optional<Diagnosis> diagnoseTry(const TryFacts& facts);

}  // namespace kolvo

// Reading "WWW-Authenticate: Digest ..." challenges and choosing the one to answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace kolvo {

struct DigestChallenge {
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm;                        // empty when the challenge names none
    std::optional<std::vector<std::string>> qop;  // entries as written, untrimmed
    bool userhash = false;
    std::vector<std::string> domain;  // read, not used
    bool stale = false;               // read, not used
    std::string charset;              // read, not used
};

// The label the reader puts before its reasons.
inline constexpr std::string_view kDigestErrorLabel = "digest: ";

// Reads the parameters that follow "Digest " (the prefix itself not included).
// Failure texts: "digest: expected '=', got <c>" and
// "digest: unexpected end of challenge".
Result<DigestChallenge> parseDigestParameters(std::string_view parameters);

// Whether the layer can answer this challenge: a supported algorithm (or none)
// and a qop that is absent or lists "auth" or "auth-int".
bool isUsableDigestChallenge(const DigestChallenge& challenge);

// The outcome of looking through an answer's "WWW-Authenticate" values.
struct DigestChallengeSearch {
    std::optional<DigestChallenge> usable;  // the first usable challenge
    std::optional<Error> failure;           // the last unreadable Digest challenge
};

// Visits the values in order; only those beginning with exactly "Digest " count.
DigestChallengeSearch findDigestChallenge(const std::vector<std::string>& values);

}  // namespace kolvo

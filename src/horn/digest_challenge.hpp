// Reading "WWW-Authenticate: Digest ..." challenges and choosing the one to answer.
#pragma once

#include <array>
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

enum class DigestHash { kMd5, kSha256, kSha512, kSha512_256 };

// The algorithms the layer answers, as a challenge names them; a challenge
// that names none means MD5. The "-sess" forms are not answered.
struct DigestAlgorithm {
    std::string_view name;
    DigestHash hash;
};
inline constexpr std::array<DigestAlgorithm, 4> kDigestAlgorithms{{
    {"MD5", DigestHash::kMd5},
    {"SHA-256", DigestHash::kSha256},
    {"SHA-512", DigestHash::kSha512},
    {"SHA-512-256", DigestHash::kSha512_256},
}};

// The hash a challenge's algorithm names; empty text means MD5. Nothing for
// names this layer does not answer.
std::optional<DigestHash> digestHashFor(std::string_view algorithm);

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

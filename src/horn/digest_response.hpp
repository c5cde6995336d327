// Computing the answer to a Digest challenge and writing the "Authorization" value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "horn/digest_challenge.hpp"

namespace kolvo {

enum class DigestHash { kMd5, kSha256, kSha512, kSha512_256 };

// The hash a challenge's algorithm names; empty text means MD5. Nothing for
// names this layer does not answer (the -sess forms among them).
std::optional<DigestHash> digestHashFor(std::string_view algorithm);

// The hash of `data` in lower-case hexadecimal.
std::string hexDigest(DigestHash hash, std::string_view data);

// "auth" when listed, else "auth-int" when listed, else empty (no qop).
std::string chooseDigestQop(const DigestChallenge& challenge);

// What one answer is computed from besides the challenge.
struct DigestAnswerInput {
    std::string username;
    std::string password;
    std::string method;
    std::string uri;      // the request target
    std::uint32_t count;  // nc, counted from 1
    std::string cnonce;   // used only with a qop
};

// The "response" parameter: RFC 7616 section 3.4.1, or the RFC 2617 form
// without qop. The challenge must be usable.
std::string digestResponse(const DigestChallenge& challenge, const DigestAnswerInput& input);

// The whole "Authorization" value: "Digest " and the parameters, joined by ", ".
// The challenge must be usable.
std::string digestAuthorization(const DigestChallenge& challenge, const DigestAnswerInput& input);

}  // namespace kolvo

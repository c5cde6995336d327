// Computing the answer to a Digest challenge and writing the "Authorization" value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "horn/digest_challenge.hpp"

namespace kolvo {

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

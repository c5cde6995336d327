#include "horn/digest_response.hpp"

#include <gcrypt.h>

#include <cstdio>
#include <vector>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "horn/secure_random.hpp"

namespace kolvo {

namespace {

int gcryptAlgorithm(DigestHash hash) {
    switch (hash) {
        case DigestHash::kMd5:
            return GCRY_MD_MD5;
        case DigestHash::kSha256:
            return GCRY_MD_SHA256;
        case DigestHash::kSha512:
            return GCRY_MD_SHA512;
        case DigestHash::kSha512_256:
            return GCRY_MD_SHA512_256;
    }
    return GCRY_MD_MD5;
}

std::string ncText(std::uint32_t count) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(count));
    return buffer;
}

std::string joinColon(std::initializer_list<std::string_view> parts) {
    std::string joined;
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) {
            joined.push_back(':');
        }
        first = false;
        joined.append(part);
    }
    return joined;
}

DigestHash hashOf(const DigestChallenge& challenge) {
    return digestHashFor(challenge.algorithm).value_or(DigestHash::kMd5);
}

}  // namespace

std::string hexDigest(DigestHash hash, std::string_view data) {
    ensureCryptoReady();
    const int algo = gcryptAlgorithm(hash);
    std::vector<unsigned char> digest(gcry_md_get_algo_dlen(algo));
    gcry_md_hash_buffer(algo, digest.data(), data.data(), data.size());
    return lowerHex(digest.data(), digest.size());
}

std::string chooseDigestQop(const DigestChallenge& challenge) {
    if (!challenge.qop) {
        return {};
    }
    bool authInt = false;
    for (const std::string& entry : *challenge.qop) {
        if (entry == "auth") {
            return "auth";
        }
        authInt = authInt || entry == "auth-int";
    }
    return authInt ? "auth-int" : "";
}

std::string digestResponse(const DigestChallenge& challenge, const DigestAnswerInput& input) {
    const DigestHash hash = hashOf(challenge);
    const std::string qop = chooseDigestQop(challenge);
    const std::string ha1 =
        hexDigest(hash, joinColon({input.username, challenge.realm, input.password}));
    // The horn request never has a body, so auth-int covers the empty one.
    const std::string a2 = qop == "auth-int"
                               ? joinColon({input.method, input.uri, hexDigest(hash, "")})
                               : joinColon({input.method, input.uri});
    const std::string ha2 = hexDigest(hash, a2);
    if (qop.empty()) {
        return hexDigest(hash, joinColon({ha1, challenge.nonce, ha2}));
    }
    return hexDigest(
        hash, joinColon({ha1, challenge.nonce, ncText(input.count), input.cnonce, qop, ha2}));
}

std::string digestAuthorization(const DigestChallenge& challenge, const DigestAnswerInput& input) {
    const std::string qop = chooseDigestQop(challenge);
    const std::string username =
        challenge.userhash
            ? hexDigest(hashOf(challenge), joinColon({input.username, challenge.realm}))
            : input.username;

    std::vector<std::string> parts;
    parts.push_back("username=" + kolvo::quoted(username));
    parts.push_back("realm=" + kolvo::quoted(challenge.realm));
    parts.push_back("nonce=" + kolvo::quoted(challenge.nonce));
    parts.push_back("uri=" + kolvo::quoted(input.uri));
    if (!challenge.algorithm.empty()) {
        parts.push_back("algorithm=" + challenge.algorithm);
    }
    if (!qop.empty()) {
        parts.push_back("cnonce=" + kolvo::quoted(input.cnonce));
    }
    if (!challenge.opaque.empty()) {
        parts.push_back("opaque=" + kolvo::quoted(challenge.opaque));
    }
    if (!qop.empty()) {
        parts.push_back("qop=" + qop);
        parts.push_back("nc=" + ncText(input.count));
    }
    if (challenge.userhash) {
        parts.push_back("userhash=true");
    }
    parts.push_back("response=" + kolvo::quoted(digestResponse(challenge, input)));

    std::string value = "Digest ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) {
            value += ", ";
        }
        value += parts[i];
    }
    return value;
}

}  // namespace kolvo

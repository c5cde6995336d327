// Any "WWW-Authenticate" values: the challenge reader and the choice of a
// usable challenge must neither crash nor hang; an accepted challenge yields
// an "Authorization" value that the tests' own reader splits back into the
// challenge's parameters, in the written order.
//
// Input: the values, one per line. Each line is also read on its own as the
// parameters after "Digest ".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "horn/digest_challenge.hpp"
#include "horn/digest_response.hpp"
#include "property.hpp"
#include "support/quoted_text.hpp"

namespace {

using kolvo::DigestChallenge;
using kolvo::test::AuthorizationParameter;

using kolvo::fuzz::fail;

std::vector<std::string> lines(std::string_view input) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = input.find('\n', start);
        found.emplace_back(input.substr(start, end - start));
        if (end == std::string_view::npos) {
            return found;
        }
        start = end + 1;
    }
}

void checkReadError(const kolvo::Error& error) {
    if (error.text.rfind(kolvo::kDigestErrorLabel, 0) != 0) {
        fail("reader error without its label", error.text);
    }
}

bool isLowerHex(std::string_view text, std::size_t digits) {
    return text.size() == digits &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::size_t hexDigitsOf(kolvo::DigestHash hash) {
    switch (hash) {
        case kolvo::DigestHash::kMd5:
            return 32;
        case kolvo::DigestHash::kSha512:
            return 128;
        default:
            return 64;
    }
}

// The answer to an accepted challenge reads back into what it was made from.
void checkAuthorization(const DigestChallenge& challenge) {
    const std::optional<kolvo::DigestHash> hash = kolvo::digestHashFor(challenge.algorithm);
    if (!hash) {
        fail("usable challenge with an unsupported algorithm", challenge.algorithm);
    }
    kolvo::DigestAnswerInput input;
    input.username = "us\"er\\ \xc3\xa9\x01";
    input.password = "pass, word";
    input.method = "GET";
    input.uri = "/horn?on=1&x=\"y\"";
    input.count = 1;
    input.cnonce = "0123456789abcdef";
    const std::string value = kolvo::digestAuthorization(challenge, input);
    const auto parameters = kolvo::test::splitDigestAuthorization(value);
    if (!parameters) {
        fail("Authorization value does not split", value);
    }
    const std::string qop = kolvo::chooseDigestQop(challenge);
    std::vector<AuthorizationParameter> want;
    want.push_back({"username",
                    challenge.userhash
                        ? kolvo::hexDigest(*hash, input.username + ":" + challenge.realm)
                        : input.username,
                    true});
    want.push_back({"realm", challenge.realm, true});
    want.push_back({"nonce", challenge.nonce, true});
    want.push_back({"uri", input.uri, true});
    if (!challenge.algorithm.empty()) {
        want.push_back({"algorithm", challenge.algorithm, false});
    }
    if (!qop.empty()) {
        want.push_back({"cnonce", input.cnonce, true});
    }
    if (!challenge.opaque.empty()) {
        want.push_back({"opaque", challenge.opaque, true});
    }
    if (!qop.empty()) {
        want.push_back({"qop", qop, false});
        want.push_back({"nc", "00000001", false});
    }
    if (challenge.userhash) {
        want.push_back({"userhash", "true", false});
    }
    want.push_back({"response", kolvo::digestResponse(challenge, input), true});
    if (parameters->size() != want.size()) {
        fail("Authorization value has other parameters", value);
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        const AuthorizationParameter& got = (*parameters)[i];
        if (got.name != want[i].name || got.value != want[i].value ||
            got.quoted != want[i].quoted) {
            fail("Authorization parameter reads back differently", value);
        }
    }
    if (!isLowerHex(want.back().value, hexDigitsOf(*hash))) {
        fail("response is not lower-case hexadecimal of the hash's length", value);
    }
    if (qop != "" && qop != "auth" && qop != "auth-int") {
        fail("qop chosen outside auth and auth-int", qop);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> values = lines(input);

    for (const std::string& value : values) {
        std::string_view parameters = value;
        if (parameters.rfind("Digest ", 0) == 0) {
            parameters.remove_prefix(7);
        }
        kolvo::Result<DigestChallenge> read = kolvo::parseDigestParameters(parameters);
        if (!read) {
            checkReadError(read.error());
        } else if (kolvo::isUsableDigestChallenge(read.value())) {
            checkAuthorization(read.value());
        }
    }

    const kolvo::DigestChallengeSearch search = kolvo::findDigestChallenge(values);
    if (search.failure) {
        checkReadError(*search.failure);
    }
    if (search.usable) {
        if (!kolvo::isUsableDigestChallenge(*search.usable)) {
            fail("chosen challenge is not usable", input.data());
        }
        checkAuthorization(*search.usable);
    }
    // Only values beginning with exactly "Digest " count.
    bool anyDigest = false;
    for (const std::string& value : values) {
        anyDigest = anyDigest || value.rfind("Digest ", 0) == 0;
    }
    if (!anyDigest && (search.usable || search.failure)) {
        fail("a value without \"Digest \" was read", std::string(input));
    }
    return 0;
}

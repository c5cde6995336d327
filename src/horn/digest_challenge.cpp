#include "horn/digest_challenge.hpp"

#include "common/ascii.hpp"

namespace kolvo {

namespace {

constexpr std::string_view kDigestPrefix = "Digest ";

bool isNameChar(char c) {
    return isAsciiAlnum(c) || c == '-';
}

bool isSeparator(char c) {
    return c == ',' || c == ' ';
}

Error failure(std::string_view reason) {
    return Error{std::string(kDigestErrorLabel) + std::string(reason)};
}

Error endOfInput() {
    return failure("unexpected end of challenge");
}

// The character at `pos` for an error text: a whole UTF-8 sequence when one
// starts there, so the text stays valid UTF-8; U+FFFD for a stray byte.
std::string characterAt(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    if (length == 0 || pos + length > text.size()) {
        return "\xEF\xBF\xBD";
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) {
            return "\xEF\xBF\xBD";
        }
    }
    return std::string(text.substr(pos, length));
}

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

std::vector<std::string> splitAtWhiteSpace(const std::string& text) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            if (!current.empty()) {
                fields.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        fields.push_back(std::move(current));
    }
    return fields;
}

bool isTrueInAnyCase(const std::string& value) {
    return equalsIgnoringAsciiCase(value, "true");
}

void assign(DigestChallenge& challenge, const std::string& name, std::string value) {
    if (name == "realm") {
        challenge.realm = std::move(value);
    } else if (name == "nonce") {
        challenge.nonce = std::move(value);
    } else if (name == "opaque") {
        challenge.opaque = std::move(value);
    } else if (name == "algorithm") {
        challenge.algorithm = std::move(value);
    } else if (name == "qop") {
        challenge.qop = splitAtCommas(value);
    } else if (name == "userhash") {
        challenge.userhash = isTrueInAnyCase(value);
    } else if (name == "domain") {
        challenge.domain = splitAtWhiteSpace(value);
    } else if (name == "stale") {
        challenge.stale = isTrueInAnyCase(value);
    } else if (name == "charset") {
        challenge.charset = std::move(value);
    }
}

}  // namespace

Result<DigestChallenge> parseDigestParameters(std::string_view text) {
    DigestChallenge challenge;
    std::size_t pos = 0;
    bool first = true;
    while (true) {
        // The first name follows the prefix's blank directly; later ones
        // come after a run of separators.
        if (!first) {
            while (pos < text.size() && isSeparator(text[pos])) {
                ++pos;
            }
        }
        first = false;
        if (pos == text.size()) {
            return endOfInput();
        }

        const std::size_t nameStart = pos;
        while (pos < text.size() && isNameChar(text[pos])) {
            ++pos;
        }
        if (pos == text.size()) {
            return endOfInput();
        }
        if (text[pos] != '=') {
            return failure("expected '=', got " + characterAt(text, pos));
        }
        std::string name(text.substr(nameStart, pos - nameStart));
        ++pos;

        std::string value;
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            bool closed = false;
            while (pos < text.size()) {
                const char c = text[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (pos == text.size()) {
                        break;
                    }
                    value.push_back(text[pos++]);
                } else {
                    value.push_back(c);
                }
            }
            if (!closed) {
                return endOfInput();
            }
        } else {
            const std::size_t valueStart = pos;
            while (pos < text.size() && isNameChar(text[pos])) {
                ++pos;
            }
            value = std::string(text.substr(valueStart, pos - valueStart));
        }
        assign(challenge, name, std::move(value));

        if (pos == text.size()) {
            return challenge;
        }
    }
}

std::optional<DigestHash> digestHashFor(std::string_view algorithm) {
    if (algorithm.empty()) {
        return DigestHash::kMd5;
    }
    for (const DigestAlgorithm& known : kDigestAlgorithms) {
        if (known.name == algorithm) {
            return known.hash;
        }
    }
    return std::nullopt;
}

bool isUsableDigestChallenge(const DigestChallenge& challenge) {
    if (!digestHashFor(challenge.algorithm)) {
        return false;
    }
    if (!challenge.qop) {
        return true;
    }
    for (const std::string& entry : *challenge.qop) {
        if (entry == "auth" || entry == "auth-int") {
            return true;
        }
    }
    return false;
}

DigestChallengeSearch findDigestChallenge(const std::vector<std::string>& values) {
    DigestChallengeSearch search;
    for (const std::string& value : values) {
        if (value.compare(0, kDigestPrefix.size(), kDigestPrefix) != 0) {
            continue;
        }
        auto parsed = parseDigestParameters(std::string_view(value).substr(kDigestPrefix.size()));
        if (!parsed) {
            search.failure = parsed.error();
            continue;
        }
        if (isUsableDigestChallenge(parsed.value())) {
            search.usable = std::move(parsed.value());
            return search;
        }
    }
    return search;
}

}  // namespace kolvo

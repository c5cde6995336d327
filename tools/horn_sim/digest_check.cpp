#include "digest_check.hpp"

#include <gcrypt.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace hornsim {
namespace {

int gcryptAlgorithm(Algorithm algorithm) {
    switch (algorithm) {
        case Algorithm::kMd5:
            return GCRY_MD_MD5;
        case Algorithm::kSha256:
            return GCRY_MD_SHA256;
        case Algorithm::kSha512:
            return GCRY_MD_SHA512;
        case Algorithm::kSha512_256:
            return GCRY_MD_SHA512_256;
    }
    return GCRY_MD_MD5;
}

std::string toHex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0x0f]);
    }
    return out;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Compares without an early exit, so the time taken says nothing about where
// a guessed response first differs.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff = static_cast<unsigned char>(diff | (a[i] ^ b[i]));
    }
    return diff == 0;
}

std::optional<std::uint64_t> parseCount(std::string_view text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

std::optional<Algorithm> parseAlgorithm(std::string_view name) {
    if (name == "MD5") {
        return Algorithm::kMd5;
    }
    if (name == "SHA-256") {
        return Algorithm::kSha256;
    }
    if (name == "SHA-512") {
        return Algorithm::kSha512;
    }
    if (name == "SHA-512-256") {
        return Algorithm::kSha512_256;
    }
    return std::nullopt;
}

std::string_view algorithmName(Algorithm algorithm) {
    switch (algorithm) {
        case Algorithm::kMd5:
            return "MD5";
        case Algorithm::kSha256:
            return "SHA-256";
        case Algorithm::kSha512:
            return "SHA-512";
        case Algorithm::kSha512_256:
            return "SHA-512-256";
    }
    return "MD5";
}

std::string hashHex(Algorithm algorithm, std::string_view text) {
    const int algo = gcryptAlgorithm(algorithm);
    std::vector<unsigned char> digest(gcry_md_get_algo_dlen(algo));
    gcry_md_hash_buffer(algo, digest.data(), text.data(), text.size());
    return toHex(digest.data(), digest.size());
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    gcry_create_nonce(buffer.data(), buffer.size());
    return toHex(buffer.data(), buffer.size());
}

std::optional<std::map<std::string, std::string>> parseParameters(std::string_view text) {
    std::map<std::string, std::string> params;
    std::size_t i = 0;
    const auto skipSeparators = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) {
            ++i;
        }
    };
    const auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
    };
    skipSeparators();
    while (i < text.size()) {
        const std::size_t nameStart = i;
        while (i < text.size() && isNameChar(text[i])) {
            ++i;
        }
        if (i == nameStart) {
            return std::nullopt;
        }
        std::string name = lower(text.substr(nameStart, i - nameStart));
        skipBlanks();
        if (i >= text.size() || text[i] != '=') {
            return std::nullopt;
        }
        ++i;
        skipBlanks();
        std::string value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                if (c == '\\' && i < text.size()) {
                    value.push_back(text[i++]);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value.push_back(c);
                }
            }
            if (!closed) {
                return std::nullopt;
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') {
                value.push_back(text[i++]);
            }
        }
        if (!params.emplace(std::move(name), std::move(value)).second) {
            return std::nullopt;
        }
        skipSeparators();
    }
    return params;
}

DigestChecker::DigestChecker(DigestSettings settings)
    : settings_(std::move(settings)), opaque_(randomHex(16)) {}

std::string DigestChecker::challenge() {
    std::string nonce = randomHex(16);
    {
        std::lock_guard lock(mutex_);
        if (nonces_.size() >= kMaxNonces) {
            nonces_.erase(nonceOrder_.front());
            nonceOrder_.pop_front();
        }
        nonces_.emplace(nonce, NonceState{});
        nonceOrder_.push_back(nonce);
    }
    std::string value = "Digest realm=" + quoted(settings_.realm);
    if (!settings_.qop.empty()) {
        value += ", qop=\"" + settings_.qop + "\"";
    }
    value += ", algorithm=" + std::string(algorithmName(settings_.algorithm));
    value += ", nonce=\"" + nonce + "\", opaque=\"" + opaque_ + "\"";
    if (settings_.userhash) {
        value += ", userhash=true";
    }
    return value;
}

Verdict DigestChecker::check(std::string_view authorization, std::string_view method,
                             std::string_view target, std::string_view body) {
    const std::size_t space = authorization.find(' ');
    if (space == std::string_view::npos || lower(authorization.substr(0, space)) != "digest") {
        return {false, "not a Digest answer"};
    }
    const auto parsed = parseParameters(authorization.substr(space + 1));
    if (!parsed) {
        return {false, "unreadable Authorization field"};
    }
    const auto& p = *parsed;
    const auto get = [&p](const char* name) -> std::optional<std::string> {
        const auto it = p.find(name);
        if (it == p.end()) {
            return std::nullopt;
        }
        return it->second;
    };
    for (const char* name : {"username", "realm", "nonce", "uri", "response"}) {
        if (!get(name)) {
            return {false, std::string("parameter ") + name + " missing"};
        }
    }
    if (*get("realm") != settings_.realm) {
        return {false, "wrong realm"};
    }
    if (get("opaque").value_or("") != opaque_) {
        return {false, "wrong opaque"};
    }
    const std::string algorithm = get("algorithm").value_or("MD5");
    if (algorithm != algorithmName(settings_.algorithm)) {
        return {false, "wrong algorithm " + algorithm};
    }
    if (*get("uri") != target) {
        return {false, "uri does not match the request target"};
    }
    const Algorithm h = settings_.algorithm;
    const bool hashedName = get("userhash").value_or("") == "true";
    if (hashedName != settings_.userhash) {
        return {false, settings_.userhash ? "user name not hashed" : "unexpected userhash"};
    }
    const std::string expectedName =
        settings_.userhash ? hashHex(h, settings_.user + ":" + settings_.realm) : settings_.user;
    if (*get("username") != expectedName) {
        return {false, "unknown user"};
    }

    const std::string nonce = *get("nonce");
    const std::string ha1 =
        hashHex(h, settings_.user + ":" + settings_.realm + ":" + settings_.password);
    std::string a2 = std::string(method) + ":" + std::string(target);
    std::string expected;
    std::optional<std::uint64_t> count;
    if (settings_.qop.empty()) {
        if (get("qop") || get("nc") || get("cnonce")) {
            return {false, "qop given where none was offered"};
        }
        expected = hashHex(h, ha1 + ":" + nonce + ":" + hashHex(h, a2));
    } else {
        if (get("qop").value_or("") != settings_.qop) {
            return {false, "qop is not " + settings_.qop};
        }
        count = parseCount(get("nc").value_or(""));
        if (!count) {
            return {false, "nc is not 8 hexadecimal digits"};
        }
        const std::string cnonce = get("cnonce").value_or("");
        if (cnonce.empty()) {
            return {false, "cnonce missing"};
        }
        if (settings_.qop == "auth-int") {
            a2 += ":" + hashHex(h, body);
        }
        expected = hashHex(h, ha1 + ":" + nonce + ":" + *get("nc") + ":" + cnonce + ":" +
                                  settings_.qop + ":" + hashHex(h, a2));
    }

    std::lock_guard lock(mutex_);
    const auto state = nonces_.find(nonce);
    if (state == nonces_.end()) {
        return {false, "nonce not issued here (or expired)"};
    }
    if (!sameText(*get("response"), expected)) {
        return {false, "response does not match (wrong password?)"};
    }
    if (count) {
        if (*count <= state->second.lastCount) {
            return {false, "nonce count replayed"};
        }
        state->second.lastCount = *count;
    } else {
        if (state->second.used) {
            return {false, "nonce replayed"};
        }
        state->second.used = true;
    }
    return {true, ""};
}

}  // namespace hornsim

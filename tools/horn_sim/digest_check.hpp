// The demo horn's side of HTTP Digest authentication: challenges it issues and
// its own check of an "Authorization" value against the stored password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace hornsim {

enum class Algorithm { kMd5, kSha256, kSha512, kSha512_256 };

std::optional<Algorithm> parseAlgorithm(std::string_view name);
std::string_view algorithmName(Algorithm algorithm);

// Lower-case hexadecimal hash of text.
std::string hashHex(Algorithm algorithm, std::string_view text);
// Lower-case hexadecimal of `bytes` unpredictable bytes.
std::string randomHex(std::size_t bytes);

// The name=value list after the scheme word, names in lower case; nullopt when
// the list cannot be read or names a parameter twice.
std::optional<std::map<std::string, std::string>> parseParameters(std::string_view text);

struct DigestSettings {
    std::string realm;
    std::string user;
    std::string password;
    Algorithm algorithm = Algorithm::kMd5;
    std::string qop;  // "auth", "auth-int" or empty for none
    bool userhash = false;
};

struct Verdict {
    bool valid = false;
    std::string reason;  // why not, when not valid
};

// Thread-safe: connections are served on threads of their own.
class DigestChecker {
  public:
    explicit DigestChecker(DigestSettings settings);

    // A "WWW-Authenticate" value with a nonce never issued before.
    std::string challenge();
    // Checks one "Authorization" value for the request it came with.
    Verdict check(std::string_view authorization, std::string_view method, std::string_view target,
                  std::string_view body);

  private:
    struct NonceState {
        std::uint64_t lastCount = 0;  // highest nc accepted so far
        bool used = false;            // without qop a nonce serves once
    };
    static constexpr std::size_t kMaxNonces = 4096;

    DigestSettings settings_;
    std::string opaque_;
    std::mutex mutex_;
    std::map<std::string, NonceState> nonces_;
    std::deque<std::string> nonceOrder_;  // oldest first, for eviction
};

}  // namespace hornsim

// The system's cryptographically secure random source, and the one-time
// start-up of the crypto library behind it and the Digest hashes.
#pragma once

#include <functional>
#include <string>

namespace kolvo {

// Starts the crypto library once per process; safe to call from any thread.
void ensureCryptoReady();

// Fills `size` bytes from the strong random source.
void secureRandomBytes(void* buffer, std::size_t size);

// A client nonce for one Digest answer: 8 random bytes as 16 lower-case hex digits.
std::string newCnonce();

// Test seam: while an instance lives, newCnonce() returns what `source` gives.
// Not for concurrent use; tests set it on the thread that sends.
class ScopedCnonceSource {
  public:
    explicit ScopedCnonceSource(std::function<std::string()> source);
    ~ScopedCnonceSource();
    ScopedCnonceSource(const ScopedCnonceSource&) = delete;
    ScopedCnonceSource& operator=(const ScopedCnonceSource&) = delete;

  private:
    std::function<std::string()> previous_;
};

}  // namespace kolvo

#include "horn/secure_random.hpp"

#include <gcrypt.h>

#include <mutex>
#include <utility>

#include "common/ascii.hpp"

namespace kolvo {

namespace {

std::function<std::string()>& cnonceOverride() {
    static std::function<std::string()> source;
    return source;
}

}  // namespace

void ensureCryptoReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A runtime older than the headers still gets initialised: every
        // hash used here exists in all versions that offer SHA-512/256.
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
            gcry_check_version(nullptr);
        }
        // Nothing here needs locked-away memory; without this the library
        // warns about it on start.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

void secureRandomBytes(void* buffer, std::size_t size) {
    ensureCryptoReady();
    gcry_randomize(buffer, size, GCRY_STRONG_RANDOM);
}

std::string newCnonce() {
    if (const auto& source = cnonceOverride()) {
        return source();
    }
    unsigned char bytes[8];
    secureRandomBytes(bytes, sizeof bytes);
    return lowerHex(bytes, sizeof bytes);
}

ScopedCnonceSource::ScopedCnonceSource(std::function<std::string()> source)
    : previous_(std::exchange(cnonceOverride(), std::move(source))) {}

ScopedCnonceSource::~ScopedCnonceSource() {
    cnonceOverride() = std::move(previous_);
}

}  // namespace kolvo

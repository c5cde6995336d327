// Any bytes as config.yaml: the decoder must neither crash nor hang, and every
// error it gives must be one of its own texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config_decode.hpp"

namespace {

bool sameRecord(const kolvo::config& a, const kolvo::config& b) {
    return a.Horn == b.Horn && a.Times == b.Times && a.Days == b.Days;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kolvo::config first;
    std::optional<kolvo::Error> error = kolvo::decodeConfig(bytes, first);
    if (error && error->text.rfind("yaml: ", 0) != 0) {
        std::abort();
    }
    // Decoding is a pure function of the bytes.
    kolvo::config second;
    std::optional<kolvo::Error> again = kolvo::decodeConfig(bytes, second);
    if (!sameRecord(first, second) || error.has_value() != again.has_value() ||
        (error && error->text != again->text)) {
        std::abort();
    }
    return 0;
}

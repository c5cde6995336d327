// Any bytes as config.yaml: the decoder must neither crash, throw nor hang, every
// error it gives must be one of its own texts, and what it stores stays within its
// expansion bound however the input aliases (memory bounded under the fuzzer's
// limit: run with -rss_limit_mb and -malloc_limit_mb).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace {

bool sameRecord(const kolvo::config& a, const kolvo::config& b) {
    return a.Horn == b.Horn && a.Times == b.Times && a.Days == b.Days && a.Holidays == b.Holidays;
}

// The text the record holds, keys included.
std::size_t storedBytes(const kolvo::config& record) {
    std::size_t bytes = 0;
    for (const auto& [key, value] : record.Horn) {
        bytes += key.size() + value.size();
    }
    static const std::vector<std::string> kNone;
    for (const auto& list :
         {&record.Times, &record.Days, record.Holidays ? &*record.Holidays : &kNone}) {
        for (const auto& entry : *list) {
            bytes += entry.size();
        }
    }
    return bytes;
}

// Ends the run as a finding: an exception escaping the decoder ends here too,
// since nothing catches it.
[[noreturn]] void finding() {
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kolvo::config first;
    std::optional<kolvo::Error> error = kolvo::decodeConfig(bytes, first);
    if (error && error->text.rfind("yaml: ", 0) != 0) {
        finding();
    }
    if (storedBytes(first) > kolvo::expansionByteLimit(size)) {
        finding();
    }
    // Decoding is a pure function of the bytes.
    kolvo::config second;
    std::optional<kolvo::Error> again = kolvo::decodeConfig(bytes, second);
    if (!sameRecord(first, second) || error.has_value() != again.has_value() ||
        (error && error->text != again->text)) {
        finding();
    }
    return 0;
}

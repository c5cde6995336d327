// Any bytes through the %q rule: the quoted text is valid UTF-8 with no raw
// control byte, and the tests' own reader reads it back into the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/quote.hpp"
#include "property.hpp"
#include "support/quoted_text.hpp"

namespace {

using kolvo::fuzz::fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string quoted = kolvo::quoted(input);
    if (!kolvo::test::isValidUtf8(quoted)) {
        fail("quoted text is not valid UTF-8", quoted);
    }
    for (const char c : quoted) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            fail("quoted text holds a raw control byte", quoted);
        }
    }
    const std::optional<std::string> back = kolvo::test::unquote(quoted);
    if (!back) {
        fail("quoted text does not read back", quoted);
    }
    if (*back != input) {
        fail("quoted text reads back into other bytes", quoted);
    }
    // Valid UTF-8 made only of printable ASCII but '"' and '\' stands unchanged.
    bool plain = true;
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        plain = plain && byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
    }
    if (plain && quoted != "\"" + std::string(input) + "\"") {
        fail("printable ASCII was escaped", quoted);
    }
    return 0;
}

// The keys under `horn` that the program reads: one table that the decoder,
// the request and both programs' findings all take their names from.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kolvo {

inline constexpr const char* kHornUrl = "url";
inline constexpr const char* kHornUsername = "username";
inline constexpr const char* kHornPassword = "password";
// Read only in an entry of `horns`: the short text its lines show.
inline constexpr const char* kHornName = "name";

// One key: its name in the file, what a finding calls it ("Horn address is cut
// at a comment"), and whether its value is a secret that no line ever shows.
struct HornKey {
    std::string_view key;
    std::string_view label;
    bool secret = false;
};

inline constexpr std::array<HornKey, 3> kHornKeys = {{
    {kHornUrl, "Horn address", false},
    {kHornUsername, "Horn user name", false},
    {kHornPassword, "Horn password", true},
}};

// Whether `key` names a horn key whose value is a secret.
constexpr bool isSecretHornKey(std::string_view key) {
    for (const HornKey& known : kHornKeys) {
        if (known.key == key) {
            return known.secret;
        }
    }
    return false;
}

// The names of kHornKeys alone, in the same order.
inline constexpr std::array<std::string_view, kHornKeys.size()> kHornKeyNames = [] {
    std::array<std::string_view, kHornKeys.size()> names{};
    for (std::size_t i = 0; i < kHornKeys.size(); ++i) {
        names[i] = kHornKeys[i].key;
    }
    return names;
}();

}  // namespace kolvo

/*
 * Lowers text by Unicode's rules, counts the edits between two texts, and uses both to pick the
 * listed name nearest to a mistyped one. closestName lowers both sides before it measures, so a
 * difference in letter case costs no edits. The result is a view of one of the caller's names, so
 * their text must outlive it.
 */
#include "findings/name_match.hpp"

#include <unicase.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "common/ascii.hpp"

namespace kolvo {

std::string unicodeLower(std::string_view text) {
    std::size_t length = 0;
    // Given no buffer, u8_tolower allocates the result, which is freed here once copied; null
    // means failure and leads to the ASCII fallback.
    uint8_t* lowered = u8_tolower(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                  nullptr, nullptr, nullptr, &length);
    if (lowered != nullptr) {
        std::string result(reinterpret_cast<const char*>(lowered), length);
        std::free(lowered);
        return result;
    }
    return asciiLowerCase(text);
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment: three rows of the usual table.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            // Two neighbours crossed over: "monady" to "monday" costs 1 as a swap, not 2 as two
            // replacements.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // The rows rotate: previous becomes before, current becomes previous, and the oldest is
        // overwritten next.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string_view> closestName(std::string_view written,
                                            std::span<const std::string_view> names) {
    const std::string lowered = unicodeLower(trimBlanks(written));
    if (lowered.empty()) {
        return std::nullopt;
    }
    std::optional<std::string_view> best;
    std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
    bool tie = false;
    for (const std::string_view name : names) {
        const std::size_t distance = editDistance(lowered, unicodeLower(name));
        if (distance == 0) {
            return name;
        }
        const std::size_t allowed = name.size() <= 4 ? 1 : 2;
        if (distance > allowed) {
            continue;
        }
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance) {
            // A strictly closer name later on clears the tie: distances 2, 2, 1 give the third
            // name.
            tie = true;
        }
    }
    if (tie) {
        return std::nullopt;
    }
    return best;
}

}  // namespace kolvo

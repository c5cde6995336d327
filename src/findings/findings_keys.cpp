// Keys that are skipped without a word: at the top level, under horn and in
// the entries of horns.
#include <algorithm>
#include <array>
#include <utility>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "config/config.hpp"
#include "config/horn_keys.hpp"
#include "findings/findings.hpp"
#include "findings/name_match.hpp"

namespace kolvo {
namespace {

// Other words people write for a key, in lower case.
constexpr std::pair<std::string_view, std::string_view> kTopLevelAliases[] = {
    {"time", "times"},        {"day", "days"},          {"weekday", "days"},
    {"weekdays", "days"},     {"vacation", "holidays"}, {"vacations", "holidays"},
    {"closures", "holidays"}, {"specials", "special"},  {"special_days", "special"},
    {"overrides", "special"}};
constexpr std::pair<std::string_view, std::string_view> kHornAliases[] = {
    {"user", "username"}, {"login", "username"}, {"pass", "password"}, {"pwd", "password"},
    {"pw", "password"},   {"address", "url"},    {"link", "url"},      {"endpoint", "url"},
};

template <std::size_t N>
std::optional<std::string_view> meantKey(
    std::string_view written, std::span<const std::string_view> known,
    const std::pair<std::string_view, std::string_view> (&aliases)[N]) {
    const std::string lowered = unicodeLower(trimBlanks(written));
    for (const auto& [alias, key] : aliases) {
        if (lowered == alias) {
            return key;
        }
    }
    return closestName(written, known);
}

// "a, b and c"
std::string listed(std::span<const std::string_view> names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? " and " : ", ";
        }
        text += names[i];
    }
    return text;
}

// `present` tells whether the key meant is written where `key` is.
template <std::size_t N, class Present>
void unreadKey(const std::string& key, std::span<const std::string_view> known,
               const std::pair<std::string_view, std::string_view> (&aliases)[N],
               const Present& present, const std::string& message, std::vector<Finding>& out) {
    Finding finding{Severity::kNotice, message + quoted(key), {}};
    if (const auto meant = meantKey(key, known, aliases)) {
        // Skipping it loses a setting only when the key it stands for is absent.
        if (!present(*meant)) {
            finding.severity = Severity::kError;
        }
        finding.arguments.push_back({"Write", std::string(*meant)});
    } else {
        finding.arguments.push_back({"Why", "only " + listed(known) + " are read"});
    }
    out.push_back(std::move(finding));
}

// The keys of an entry of horns: those of horn, and its name.
constexpr std::array<std::string_view, kHornKeyNames.size() + 1> kEntryKeyNames = [] {
    std::array<std::string_view, kHornKeyNames.size() + 1> names{};
    std::copy(kHornKeyNames.begin(), kHornKeyNames.end(), names.begin());
    names.back() = kHornName;
    return names;
}();

// The keys of one horn that are not read, each named with the horn's label.
void findUnreadHornKeys(const HornTarget& horn, std::span<const std::string_view> known,
                        std::vector<Finding>& out) {
    const std::size_t from = out.size();
    const auto present = [&](std::string_view key) {
        return horn.settings.contains(std::string(key));
    };
    for (const auto& [key, value] : horn.settings) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            unreadKey(key, known, kHornAliases, present, "Horn key is not read: ", out);
        }
    }
    nameHorn(horn, out, from);
}

}  // namespace

void findKeyProblems(const CheckContext& context, std::vector<Finding>& out) {
    std::vector<std::string> seen;
    for (const std::string& key : context.topLevelKeys) {
        const bool known =
            std::find(kConfigRootKeys.begin(), kConfigRootKeys.end(), key) != kConfigRootKeys.end();
        if (known || std::find(seen.begin(), seen.end(), key) != seen.end()) {
            continue;
        }
        seen.push_back(key);
        const auto present = [&](std::string_view meant) {
            const auto& keys = context.topLevelKeys;
            return std::find(keys.begin(), keys.end(), meant) != keys.end();
        };
        unreadKey(key, kConfigRootKeys, kTopLevelAliases, present,
                  "Top-level key is not read: ", out);
    }
    // A name is read only in an entry of horns: under horn it is a key like any other.
    for (const HornTarget& horn : writtenHorns(context.conf)) {
        if (horn.position == 0) {
            findUnreadHornKeys(horn, kHornKeyNames, out);
        } else {
            findUnreadHornKeys(horn, kEntryKeyNames, out);
        }
    }
}

}  // namespace kolvo

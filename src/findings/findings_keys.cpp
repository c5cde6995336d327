// Keys that are skipped without a word: at the top level, and under horn.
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

template <std::size_t N>
void unreadKey(const std::string& key, std::span<const std::string_view> known,
               const std::pair<std::string_view, std::string_view> (&aliases)[N],
               bool (*present)(const CheckContext&, std::string_view), const CheckContext& context,
               const std::string& message, std::vector<Finding>& out) {
    Finding finding{Severity::kNotice, message + quoted(key), {}};
    if (const auto meant = meantKey(key, known, aliases)) {
        // Skipping it loses a setting only when the key it stands for is absent.
        if (!present(context, *meant)) {
            finding.severity = Severity::kError;
        }
        finding.arguments.push_back({"Write", std::string(*meant)});
    } else {
        finding.arguments.push_back({"Why", "only " + listed(known) + " are read"});
    }
    out.push_back(std::move(finding));
}

bool topLevelPresent(const CheckContext& context, std::string_view key) {
    const auto& keys = context.topLevelKeys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool hornPresent(const CheckContext& context, std::string_view key) {
    return context.conf.Horn.contains(std::string(key));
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
        unreadKey(key, kConfigRootKeys, kTopLevelAliases, topLevelPresent, context,
                  "Top-level key is not read: ", out);
    }
    for (const auto& [key, value] : context.conf.Horn) {
        if (std::find(kHornKeyNames.begin(), kHornKeyNames.end(), key) == kHornKeyNames.end()) {
            unreadKey(key, kHornKeyNames, kHornAliases, hornPresent, context,
                      "Horn key is not read: ", out);
        }
    }
}

}  // namespace kolvo

// YAML 1.1 scalar typing: the type a plain scalar's text implies, tag names, Base64.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kolvo::yaml {

inline constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// The YAML 1.1 type of a plain scalar from its text alone: "null", "bool", "int",
// "float", "timestamp", "merge" or "str". Base-60 numbers (08:00:00) are not
// recognised: such text stays "str". Floats also take the exponent-only form (1e3).
std::string_view inferType(std::string_view text);

// "tag:yaml.org,2002:int" -> "!!int"; any other tag unchanged.
std::string shortTag(std::string_view tag);

// Standard-alphabet Base64 with padding; line breaks are skipped. Nothing on a fault.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace kolvo::yaml

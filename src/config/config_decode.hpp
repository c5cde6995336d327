// Decoding a configuration file's bytes into the config record.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "config/config.hpp"

namespace kolvo {

// Guard against documents that expand without bound through aliases ("billion
// laughs"): every node visited while decoding counts as one step, and steps taken
// inside an alias's expansion are alias steps. Decoding stops with "document
// contains excessive aliasing" once the alias steps exceed both this floor and the
// number of nodes in the document, i.e. aliases may at most double the work of a
// document beyond small ones; the same fault ends alias chains that nest deeper
// than yaml::kMaxNesting. Work and memory thus stay linear in the input's size.
inline constexpr std::size_t kAliasStepFloor = 10000;

// Decodes the first YAML document of `bytes` into `out`, which keeps what it
// already holds where the document says nothing. Returns the decoding error:
// a syntax fault (nothing stored), the list of type problems (everything that
// fits stored) or a decoding fault (what was stored before it kept).
std::optional<Error> decodeConfig(std::string_view bytes, config& out);

}  // namespace kolvo

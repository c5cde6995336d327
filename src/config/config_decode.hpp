// Decoding a configuration file's bytes into the config record.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "config/config.hpp"
#include "config/yaml_tree.hpp"

namespace kolvo {

// Guard against documents that expand without bound through aliases ("billion
// laughs"): every node visited while decoding counts as one step, and steps taken
// inside an alias's expansion are alias steps. Decoding stops with "document
// contains excessive aliasing" once the alias steps exceed both this floor and the
// number of nodes in the document, i.e. aliases may at most double the work of a
// document beyond small ones; the same fault ends alias chains that nest deeper
// than yaml::kMaxNesting. Work and memory thus stay linear in the input's size.
inline constexpr std::size_t kAliasStepFloor = 10000;

// The same fault once the text a document stores (every scalar decoded into the
// record, each alias's expansion counted again) exceeds the floor plus this many
// times the input's size: a file without aliases stays far below it, while a few
// thousand aliases of one long string cannot expand a file into gigabytes.
inline constexpr std::size_t kExpansionByteFloor = std::size_t{4} << 20;
inline constexpr std::size_t kExpansionByteFactor = 16;
std::size_t expansionByteLimit(std::size_t inputSize);

// The error when memory runs out while decoding, whatever the reason.
inline constexpr std::string_view kDecodeOutOfMemory = "yaml: out of memory";

// The root keys the decoder reads into the record; every other root key is skipped.
inline constexpr std::array<std::string_view, 5> kConfigRootKeys = {"horn", "times", "days",
                                                                    "holidays", "special"};

// Whether `key` is a merge key as the decoder takes it: a plain "<<", or one
// tagged !!merge. A merge key is written in place, never an alias.
bool isMergeKey(const yaml::Document& doc, const yaml::Node& key);

// Decodes the first YAML document of `bytes` into `out`, which keeps what it
// already holds where the document says nothing. Returns the decoding error:
// a syntax fault (nothing stored), the list of type problems (everything that
// fits stored) or a decoding fault (what was stored before it kept). Never throws.
std::optional<Error> decodeConfig(std::string_view bytes, config& out);

}  // namespace kolvo

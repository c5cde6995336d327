// A YAML document as a tree of our own, built from libyaml's event stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace kolvo::yaml {

// Collections nested deeper than this are refused while parsing. It keeps every
// later recursion (the decoder's, the fuzzer's) far from the stack's end, and no
// configuration comes anywhere near it.
inline constexpr std::size_t kMaxNesting = 512;

using NodeId = std::uint32_t;

enum class NodeKind : std::uint8_t { Scalar, Sequence, Mapping, Alias };

struct Node {
    NodeKind kind = NodeKind::Scalar;
    // A plain scalar without a tag: the only kind whose type is inferred from its text.
    bool plain = false;
    int line = 0;       // counted from 1
    std::string text;   // a scalar's text; an alias's anchor name
    std::string tag;    // as resolved by the parser ("tag:yaml.org,2002:str"), empty when none
    NodeId target = 0;  // an alias's node
    // Sequence entries in order; a mapping's key, value, key, value, ...
    std::vector<NodeId> children;
};

struct Document {
    std::vector<Node> nodes;     // all nodes, arena style: no recursion to free them
    std::optional<NodeId> root;  // empty when the input holds no document
};

// Parses the first document of `bytes` (UTF-8, or UTF-8/UTF-16 with a byte-order
// mark) and stops there; the rest of the input is not looked at. A syntax fault
// gives the error "yaml: line N: <problem>" (the line left out where unknown).
// Anchors are registered when their node starts, so an alias inside its own
// anchored node points at that node.
Result<Document> parseFirstDocument(std::string_view bytes);

}  // namespace kolvo::yaml

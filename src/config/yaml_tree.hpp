// A YAML document as a tree of our own, built from libyaml's event stream.
#pragma once

#include <array>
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
inline constexpr NodeId kNoNode = 0xFFFFFFFF;

enum class NodeKind : std::uint8_t { kScalar, kSequence, kMapping, kAlias };

// Kept small and free of per-node allocations: a large file has one per scalar.
struct Node {
    NodeKind kind = NodeKind::kScalar;
    // A plain scalar without a tag: the only kind whose type is inferred from its text.
    bool plain = false;
    // An alias that stands inside the node its anchor names: that value contains itself.
    bool insideTarget = false;
    // The value of a secret key (SecretKey below), or the node an alias there names.
    bool secret = false;
    // A plain scalar at an address key (SecretKey::address) that a comment
    // cut short where a password may have stood (addressCutAtPassword).
    bool cutAddress = false;
    std::uint32_t tag = 0;  // index into Document::tags; 0 when none is written
    // Counted from 1. A collection's line is that of its first entry (block style)
    // or of its opening bracket (flow style), past any anchor or tag before it.
    int line = 0;
    NodeId target = kNoNode;  // an alias's node
    // Children in order, linked: sequence entries; a mapping's key, value, key, ...
    NodeId first = kNoNode;
    NodeId last = kNoNode;
    NodeId next = kNoNode;  // the following sibling
    std::uint32_t count = 0;
    std::string text;  // a scalar's text; an alias's anchor name
};

struct Document {
    std::vector<Node> nodes;  // all nodes, arena style: no recursion to free them
    // Distinct tags as resolved by the parser ("tag:yaml.org,2002:str"); [0] is none.
    std::vector<std::string> tags{std::string()};
    std::optional<NodeId> root;  // empty when the input holds no document

    const std::string& tagOf(const Node& n) const { return tags[n.tag]; }
    // Calls f(id) for each child of `n`, in order.
    template <class F>
    void forEachChild(const Node& n, F&& f) const {
        for (NodeId c = n.first; c != kNoNode; c = nodes[c].next) {
            f(c);
        }
    }
    // Calls f(key, value) for each entry of the mapping `n`, in order.
    template <class F>
    void forEachEntry(const Node& n, F&& f) const {
        for (NodeId k = n.first; k != kNoNode && nodes[k].next != kNoNode;
             k = nodes[nodes[k].next].next) {
            f(k, nodes[k].next);
        }
    }
};

// Parses the first document of `bytes` (UTF-8, or UTF-8/UTF-16 with a byte-order
// mark) and stops there; the rest of the input is not looked at. A syntax fault
// gives the error "yaml: line N: <problem>" (the line left out where unknown).
// Anchors are registered when their node starts, so an alias inside its own
// anchored node points at that node, and is marked `insideTarget`.
// A secret is the value of the key `secret.key` anywhere under one of the
// root's entries `secret.sections`: an alias written there is not named in a
// fault ("unknown anchor '***' referenced"), since its name may be the secret
// itself. Such a value, and the node an alias there names, is marked `secret`.
// A plain value of the key `secret.address` there, followed on its line by a
// comment, is marked `cutAddress` when addressCutAtPassword holds it to hide
// a password.
struct SecretKey {
    std::array<std::string_view, 2> sections;
    std::string_view key;
    std::string_view address;
};
Result<Document> parseFirstDocument(std::string_view bytes, SecretKey secret = {});

}  // namespace kolvo::yaml

// The root keys as written, from the tree the decoder parsed.
#include "config/config.hpp"

namespace kolvo {
namespace {

using yaml::Document;
using yaml::Node;
using yaml::NodeId;
using yaml::NodeKind;

// Merges within merges are followed this deep at most.
constexpr int kMergeDepth = 8;

const Node& resolved(const Document& doc, NodeId id) {
    for (int hops = 0; doc.nodes[id].kind == NodeKind::kAlias && hops < kMergeDepth; ++hops) {
        id = doc.nodes[id].target;
    }
    return doc.nodes[id];
}

void mappingKeys(const Document& doc, const Node& mapping, int depth,
                 std::vector<std::string>& out);

void mergedKeys(const Document& doc, const Node& value, int depth, std::vector<std::string>& out) {
    if (value.kind == NodeKind::kMapping) {
        mappingKeys(doc, value, depth + 1, out);
    } else if (value.kind == NodeKind::kSequence) {
        doc.forEachChild(value, [&](NodeId entry) {
            const Node& merged = resolved(doc, entry);
            if (merged.kind == NodeKind::kMapping) {
                mappingKeys(doc, merged, depth + 1, out);
            }
        });
    }
}

void mappingKeys(const Document& doc, const Node& mapping, int depth,
                 std::vector<std::string>& out) {
    if (depth > kMergeDepth) {
        return;
    }
    doc.forEachEntry(mapping, [&](NodeId keyId, NodeId valueId) {
        // As the decoder sees it: a merge key is written in place, never an alias.
        if (isMergeKey(doc, doc.nodes[keyId])) {
            mergedKeys(doc, resolved(doc, valueId), depth, out);
            return;
        }
        const Node& key = resolved(doc, keyId);
        if (key.kind == NodeKind::kScalar) {
            out.push_back(key.text);
        }
    });
}

}  // namespace

std::vector<std::string> rootKeys(const yaml::Document& doc) {
    std::vector<std::string> keys;
    if (!doc.root) {
        return keys;
    }
    const Node& root = resolved(doc, *doc.root);
    if (root.kind == NodeKind::kMapping) {
        mappingKeys(doc, root, 0, keys);
    }
    return keys;
}

}  // namespace kolvo

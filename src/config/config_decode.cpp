#include "config/config.hpp"

#include <array>
#include <limits>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/quote.hpp"
#include "common/redact.hpp"
#include "config/horn_keys.hpp"
#include "config/yaml_resolve.hpp"
#include "config/yaml_tree.hpp"

namespace kolvo {
namespace {

using yaml::Node;
using yaml::NodeId;
using yaml::NodeKind;

// What a value is decoded into, and how problem lines name it.
enum class Target : std::size_t {
    kRecord,
    kTextList,
    kText,
    kTextMap,
    kSpecialList,
    kSpecial,
    kTextMapList
};
constexpr std::array<std::string_view, 7> kTargetNames = {
    "kolvo.config",        "[]string",        "string",
    "map[string]string",   "[]kolvo.special", "kolvo.special",
    "[]map[string]string",
};

// Root keys of the record.
constexpr std::string_view kKeyHorn = kConfigRootKeys[0];
constexpr std::string_view kKeyTimes = kConfigRootKeys[2];
constexpr std::string_view kKeyDays = kConfigRootKeys[3];
constexpr std::string_view kKeyHolidays = kConfigRootKeys[4];
constexpr std::string_view kKeySpecial = kConfigRootKeys[5];
constexpr std::string_view kKeyHorns = kConfigRootKeys[1];
// Keys of one `special` entry.
constexpr std::string_view kKeySpecialDates = "dates";
constexpr std::string_view kKeySpecialTimes = "times";

constexpr std::string_view kExcessiveAliasing = "document contains excessive aliasing";
constexpr std::string_view kMergeNeedsMaps =
    "map merge requires map or sequence of maps as the value";

// A decoding fault: ends decoding at once.
struct Fault {
    std::string message;
};

struct ScalarValue {
    bool null = false;
    std::optional<std::string> bytes;  // decoded from Base64; else the node's text is the value
};

bool isScalarTypeName(std::string_view name) {
    return name == "str" || name == "int" || name == "float" || name == "bool" || name == "null" ||
           name == "timestamp";
}

class Decoder {
  public:
    Decoder(const yaml::Document& doc, std::size_t inputSize)
        : doc_(doc), byteLimit_(expansionByteLimit(inputSize)) {
        for (const Node& n : doc.nodes) {
            if (n.secret && n.kind == NodeKind::kScalar && !n.text.empty()) {
                secretTexts_.insert(n.text);
            }
        }
    }

    bool record(NodeId id, config& out);
    const std::vector<std::string>& problems() const { return problems_; }
    std::set<std::string>& cutAddresses() { return cutAddresses_; }

  private:
    bool text(NodeId id, std::string& out);
    bool textList(NodeId id, std::vector<std::string>& out);
    bool textMap(NodeId id, std::map<std::string, std::string>& out);
    bool textMapList(NodeId id, std::vector<std::map<std::string, std::string>>& out);
    bool specialList(NodeId id, std::vector<SpecialEntry>& out);
    // A sequence whose entries `read` decodes; an entry it refuses is left out.
    template <class Entry, class Read>
    bool list(NodeId id, std::vector<Entry>& out, Target target, Read&& read);
    bool special(NodeId id, SpecialEntry& out);

    // Runs `body` on the node, following an alias to its anchored node.
    template <class Body>
    bool visit(NodeId id, Body&& body);
    // Applies a merge key's value through `into` (called with each mapping's id).
    template <class Into>
    void merge(NodeId id, Into&& into);

    void step();
    void countBytes(std::size_t bytes);
    ScalarValue scalar(const Node& n) const;
    // The node's text or name as a fault quotes it: masked for a secret value,
    // a password's text or alias wherever it stands, and under horn or horns
    // what may be a password in a scalar, as in the horn's address.
    std::string masked(const Node& n) const {
        if (secretValue_ || n.secret || secretTexts_.contains(n.text)) {
            return "***";
        }
        if (n.cutAddress) {
            return withoutCutAddress(n.text, n.text);
        }
        return hornValue_ ? addressWithoutPassword(n.text) : n.text;
    }
    // Masked, and invisible characters escaped, as everywhere the file's text shows.
    std::string quoted(const Node& n) const { return visibleControls(masked(n)); }
    // Runs `body` as the decoding of what stands under horn or horns.
    template <class Body>
    void underHorn(Body&& body) {
        const bool before = hornValue_;
        hornValue_ = true;
        body();
        hornValue_ = before;
    }
    const Node& resolved(NodeId id) const {
        const Node& n = doc_.nodes[id];
        return n.kind == NodeKind::kAlias ? doc_.nodes[n.target] : n;
    }
    bool isNull(const Node& n) const { return n.kind == NodeKind::kScalar && scalar(n).null; }
    bool isMergeKey(NodeId id) const;
    bool isMapping(NodeId id) const;
    void problem(const Node& n, Target target);

    const yaml::Document& doc_;
    std::size_t byteLimit_;
    std::size_t bytes_ = 0;  // text stored so far, repeats and replaced values included
    std::vector<std::string> problems_;
    std::size_t steps_ = 0;
    std::size_t aliasSteps_ = 0;
    std::size_t aliasDepth_ = 0;
    std::size_t depth_ = 0;
    bool secretValue_ = false;            // decoding the horn's password
    bool hornValue_ = false;              // decoding what stands under horn or horns
    std::set<std::string> secretTexts_;   // the texts of the passwords
    std::set<std::string> cutAddresses_;  // addresses cut where a password stood
};

void Decoder::step() {
    ++steps_;
    if (aliasDepth_ > 0) {
        ++aliasSteps_;
        if (aliasSteps_ > kAliasStepFloor && aliasSteps_ > doc_.nodes.size()) {
            throw Fault{std::string(kExcessiveAliasing)};
        }
    }
}

void Decoder::countBytes(std::size_t bytes) {
    bytes_ += bytes;
    if (bytes_ > byteLimit_) {
        throw Fault{std::string(kExcessiveAliasing)};
    }
}

template <class Body>
bool Decoder::visit(NodeId id, Body&& body) {
    step();
    const Node& n = doc_.nodes[id];
    if (n.kind == NodeKind::kAlias) {
        // Every cycle of aliases passes through one that stands inside its target.
        if (n.insideTarget) {
            throw Fault{"anchor '" + quoted(n) + "' value contains itself"};
        }
        ++aliasDepth_;
        bool good = visit(n.target, body);
        --aliasDepth_;
        return good;
    }
    // Without aliases the depth cannot pass the parser's nesting limit.
    if (++depth_ > yaml::kMaxNesting + 1) {
        throw Fault{std::string(kExcessiveAliasing)};
    }
    bool good = body(n);
    --depth_;
    return good;
}

template <class Into>
void Decoder::merge(NodeId id, Into&& into) {
    if (isMapping(id)) {
        into(id);
        return;
    }
    visit(id, [&](const Node& n) {
        if (n.kind != NodeKind::kSequence) {
            throw Fault{std::string(kMergeNeedsMaps)};
        }
        std::vector<NodeId> entries;
        entries.reserve(n.count);
        doc_.forEachChild(n, [&](NodeId entry) {
            if (!isMapping(entry)) {
                throw Fault{std::string(kMergeNeedsMaps)};
            }
            entries.push_back(entry);
        });
        // Backwards, so that an earlier mapping overrides a later one.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            into(*it);
        }
        return true;
    });
}

bool Decoder::isMapping(NodeId id) const {
    const Node& n = doc_.nodes[id];
    return (n.kind == NodeKind::kAlias ? doc_.nodes[n.target] : n).kind == NodeKind::kMapping;
}

bool Decoder::isMergeKey(NodeId id) const {
    return kolvo::isMergeKey(doc_, doc_.nodes[id]);
}

// The scalar's value as text, after checking an explicit tag of one of YAML's
// scalar types against the text.
ScalarValue Decoder::scalar(const Node& n) const {
    if (n.tag == 0) {
        return {n.plain && yaml::inferType(n.text) == "null", std::nullopt};
    }
    std::string_view tag = doc_.tagOf(n);
    if (tag.substr(0, yaml::kCoreTagPrefix.size()) != yaml::kCoreTagPrefix) {
        return {};  // local and non-specific tags: plain text
    }
    std::string_view name = tag.substr(yaml::kCoreTagPrefix.size());
    if (name == "binary") {
        std::optional<std::string> bytes = yaml::decodeBase64(n.text);
        if (!bytes) {
            throw Fault{"!!binary value contains invalid base64 data"};
        }
        return {false, std::move(bytes)};
    }
    if (!isScalarTypeName(name) || name == "str") {
        return {};
    }
    std::string_view inferred = yaml::inferType(n.text);
    if (inferred != name && !(name == "float" && inferred == "int")) {
        throw Fault{"cannot decode !!" + std::string(inferred) + " `" + quoted(n) + "` as a !!" +
                    std::string(name)};
    }
    return {name == "null", std::nullopt};
}

void Decoder::problem(const Node& n, Target target) {
    std::string tag;
    std::string value;
    if (n.kind == NodeKind::kScalar) {
        if (n.tag != 0 && doc_.tagOf(n) != "!") {
            tag = yaml::shortTag(doc_.tagOf(n));
        } else {
            tag = "!!" + std::string(n.plain ? yaml::inferType(n.text) : "str");
        }
        const std::string shown = masked(n);
        value =
            " `" + visibleControls(shown.size() > 10 ? shown.substr(0, 7) + "..." : shown) + "`";
    } else {
        tag = n.kind == NodeKind::kSequence ? "!!seq" : "!!map";
    }
    problems_.push_back("line " + std::to_string(n.line) + ": cannot unmarshal " + tag + value +
                        " into " + std::string(kTargetNames[static_cast<std::size_t>(target)]));
}

bool Decoder::record(NodeId id, config& out) {
    return visit(id, [&](const Node& n) {
        if (isNull(n)) {
            return true;
        }
        if (n.kind != NodeKind::kMapping) {
            problem(n, Target::kRecord);
            return false;
        }
        doc_.forEachEntry(n, [&](NodeId key, NodeId value) {
            if (isMergeKey(key)) {
                merge(value, [&](NodeId m) { record(m, out); });
                return;
            }
            std::string name;
            if (!text(key, name)) {
                return;
            }
            if (name == kKeyHorn) {
                out.HornWritten = true;
                underHorn([&] { textMap(value, out.Horn); });
            } else if (name == kKeyTimes) {
                textList(value, out.Times);
            } else if (name == kKeyDays) {
                textList(value, out.Days);
            } else if (name == kKeyHolidays) {
                // Present from here on, even when its value is a type problem.
                textList(value, out.Holidays ? *out.Holidays : out.Holidays.emplace());
            } else if (name == kKeySpecial) {
                specialList(value, out.Special ? *out.Special : out.Special.emplace());
            } else if (name == kKeyHorns) {
                underHorn(
                    [&] { textMapList(value, out.Horns ? *out.Horns : out.Horns.emplace()); });
            }
        });
        return true;
    });
}

bool Decoder::text(NodeId id, std::string& out) {
    return visit(id, [&](const Node& n) {
        if (n.kind != NodeKind::kScalar) {
            problem(n, Target::kText);
            return false;
        }
        ScalarValue v = scalar(n);
        countBytes(v.bytes ? v.bytes->size() : n.text.size());
        if (v.null) {
            out.clear();
        } else if (v.bytes) {
            out = std::move(*v.bytes);
        } else {
            out = n.text;
        }
        return true;
    });
}

template <class Entry, class Read>
bool Decoder::list(NodeId id, std::vector<Entry>& out, Target target, Read&& read) {
    return visit(id, [&](const Node& n) {
        if (isNull(n)) {
            out.clear();
            return true;
        }
        if (n.kind != NodeKind::kSequence) {
            problem(n, target);
            return false;
        }
        // Stored only once complete: a fault part-way leaves the earlier list.
        std::vector<Entry> entries;
        entries.reserve(n.count);
        doc_.forEachChild(n, [&](NodeId child) {
            Entry entry;
            if (read(child, entry)) {
                entries.push_back(std::move(entry));
            }
        });
        out = std::move(entries);
        return true;
    });
}

bool Decoder::textList(NodeId id, std::vector<std::string>& out) {
    return list(id, out, Target::kTextList,
                [&](NodeId child, std::string& entry) { return text(child, entry); });
}

bool Decoder::textMap(NodeId id, std::map<std::string, std::string>& out) {
    return visit(id, [&](const Node& n) {
        if (isNull(n)) {
            out.clear();
            return true;
        }
        if (n.kind != NodeKind::kMapping) {
            problem(n, Target::kTextMap);
            return false;
        }
        doc_.forEachEntry(n, [&](NodeId key, NodeId value) {
            if (isMergeKey(key)) {
                merge(value, [&](NodeId m) { textMap(m, out); });
                return;
            }
            std::string k;
            std::string v;
            if (!text(key, k)) {
                return;
            }
            // A fault in the password's value must not show the password.
            secretValue_ = isSecretHornKey(k);
            const bool good = text(value, v);
            secretValue_ = false;
            if (good) {
                if (k == kHornUrl && resolved(value).cutAddress) {
                    cutAddresses_.insert(v);
                }
                out.insert_or_assign(std::move(k), std::move(v));
            }
        });
        return true;
    });
}

// Each entry as `horn` is decoded; a null entry is one without keys.
bool Decoder::textMapList(NodeId id, std::vector<std::map<std::string, std::string>>& out) {
    return list(id, out, Target::kTextMapList,
                [&](NodeId child, std::map<std::string, std::string>& entry) {
                    return textMap(child, entry);
                });
}

bool Decoder::specialList(NodeId id, std::vector<SpecialEntry>& out) {
    return list(id, out, Target::kSpecialList,
                [&](NodeId child, SpecialEntry& entry) { return special(child, entry); });
}

// One entry; a null entry is one without keys.
bool Decoder::special(NodeId id, SpecialEntry& out) {
    return visit(id, [&](const Node& n) {
        if (isNull(n)) {
            return true;
        }
        if (n.kind != NodeKind::kMapping) {
            problem(n, Target::kSpecial);
            return false;
        }
        doc_.forEachEntry(n, [&](NodeId key, NodeId value) {
            if (isMergeKey(key)) {
                merge(value, [&](NodeId m) { special(m, out); });
                return;
            }
            std::string name;
            if (!text(key, name)) {
                return;
            }
            // Each key is present from here on, even when its value is a type problem.
            if (name == kKeySpecialDates) {
                textList(value, out.Dates ? *out.Dates : out.Dates.emplace());
            } else if (name == kKeySpecialTimes) {
                textList(value, out.Times ? *out.Times : out.Times.emplace());
            }
        });
        return true;
    });
}

// Parses and decodes; decoding faults and type problems become the error text.
std::optional<Error> decodeDocument(std::string_view bytes, config& out,
                                    std::vector<std::string>* keys) {
    Result<yaml::Document> parsed = yaml::parseFirstDocument(
        bytes,
        {{kKeyHorn, kKeyHorns}, std::string_view(kHornPassword), std::string_view(kHornUrl)});
    if (!parsed) {
        return parsed.error();
    }
    const yaml::Document& doc = parsed.value();
    if (keys) {
        *keys = rootKeys(doc);
    }
    if (!doc.root) {
        return std::nullopt;
    }
    Decoder decoder(doc, bytes.size());
    try {
        decoder.record(*doc.root, out);
    } catch (const Fault& fault) {
        out.CutAddresses.merge(decoder.cutAddresses());
        return Error{"yaml: " + fault.message};
    }
    out.CutAddresses.merge(decoder.cutAddresses());
    if (decoder.problems().empty()) {
        return std::nullopt;
    }
    std::string text = "yaml: unmarshal errors:";
    for (const std::string& line : decoder.problems()) {
        text += "\n  " + line;
    }
    return Error{std::move(text)};
}

}  // namespace

std::size_t expansionByteLimit(std::size_t inputSize) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (inputSize > (kMax - kExpansionByteFloor) / kExpansionByteFactor) {
        return kMax;
    }
    return kExpansionByteFloor + kExpansionByteFactor * inputSize;
}

bool isMergeKey(const yaml::Document& doc, const yaml::Node& key) {
    return key.kind == yaml::NodeKind::kScalar && key.text == "<<" &&
           (key.plain || doc.tagOf(key) == std::string(yaml::kCoreTagPrefix) + "merge");
}

std::optional<Error> decodeConfig(std::string_view bytes, config& out,
                                  std::vector<std::string>* keys) {
    // Memory running out is a fault of this file like any other, never the end of
    // the program: what was stored before it stays.
    try {
        return decodeDocument(bytes, out, keys);
    } catch (const std::bad_alloc&) {
        return Error{std::string(kDecodeOutOfMemory)};
    } catch (const std::length_error&) {
        return Error{std::string(kDecodeOutOfMemory)};
    }
}

}  // namespace kolvo

#include "config/yaml_tree.hpp"

#include <yaml.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/quote.hpp"
#include "common/redact.hpp"

namespace kolvo::yaml {
namespace {

std::string text(const yaml_char_t* p) {
    return p ? reinterpret_cast<const char*>(p) : "";
}

int lineOf(const yaml_mark_t& mark) {
    return static_cast<int>(mark.line) + 1;
}

Error syntaxError(int line, std::string_view problem) {
    std::string out = "yaml: ";
    if (line > 0) {
        out += "line " + std::to_string(line) + ": ";
    }
    out += problem;
    return Error{std::move(out)};
}

// libyaml reports encoding faults by byte offset; turn that into a line by counting
// the breaks before it (LF, CR LF or a lone CR) in the input's own encoding.
int lineAtOffset(std::string_view bytes, std::size_t offset) {
    offset = std::min(offset, bytes.size());
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool le = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    bool be = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    int line = 1;
    if (le || be) {
        auto unit = [&](std::size_t i) {
            return le ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
        };
        for (std::size_t i = 2; i + 1 < offset; i += 2) {
            unsigned u = static_cast<unsigned>(unit(i));
            if (u == '\n' || (u == '\r' && !(i + 3 < bytes.size() && unit(i + 2) == '\n'))) {
                ++line;
            }
        }
        return line;
    }
    for (std::size_t i = 0; i < offset; ++i) {
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n'))) {
            ++line;
        }
    }
    return line;
}

Error parserError(const yaml_parser_t& parser, std::string_view bytes) {
    std::string problem = parser.problem ? parser.problem : "unknown problem parsing YAML content";
    switch (parser.error) {
        case YAML_MEMORY_ERROR:
            return syntaxError(0, "out of memory");
        case YAML_READER_ERROR:
            return syntaxError(lineAtOffset(bytes, parser.problem_offset), problem);
        default:
            return syntaxError(lineOf(parser.problem_mark), problem);
    }
}

class Parser {
  public:
    Parser(std::string_view bytes, SecretKey secret) : bytes_(bytes), secret_(secret) {
        yaml_parser_initialize(&parser_);
        // One byte per read: libyaml checks every byte it has been given for
        // encoding faults, so handing it the whole input would let bytes far past
        // the first document reject it. Fed this way it never looks further ahead
        // than its scanner needs.
        yaml_parser_set_input(&parser_, &Parser::readOneByte, this);
        // A node takes at least a few bytes of text: reserving spares the regrowth copies.
        doc_.nodes.reserve(std::min<std::size_t>(bytes.size() / 8, std::size_t{1} << 20));
    }
    ~Parser() { yaml_parser_delete(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    Result<Document> run();

  private:
    static int readOneByte(void* self, unsigned char* buffer, size_t size, size_t* read);
    // Adds a node under the open collection (or as the root) and returns its id.
    NodeId add(Node node, const yaml_char_t* anchor);
    std::uint32_t tagIndex(const yaml_char_t* tag);
    // Whether a node added now would be the value of `key` under a secret section.
    bool atValueOf(std::string_view key) const;
    bool atSecretValue() const { return atValueOf(secret_.key); }
    // The byte offset of the character `index` counts (libyaml counts
    // characters); only asked for increasing indexes, so the whole parse
    // walks the input once.
    std::size_t byteAt(std::size_t index);
    // Whether the plain scalar `value` that ends at `end` is an address cut
    // at a comment where a password may have stood.
    bool cutAddressAt(const yaml_mark_t& end, std::string_view value);

    std::string_view bytes_;
    SecretKey secret_;
    std::string rootKey_;  // the key of the root's entry being read
    std::size_t fed_ = 0;  // bytes handed to libyaml so far
    yaml_parser_t parser_;
    Document doc_;
    std::vector<NodeId> open_;
    std::vector<bool> isOpen_;  // per node: a collection whose end has not come yet
    std::unordered_map<std::string, NodeId> anchors_;
    std::unordered_map<std::string, std::uint32_t> tagIndex_;
    std::size_t charIndex_ = 0;  // byteAt's place: a character's index and its byte
    std::size_t byteIndex_ = 0;
};

struct Event {
    yaml_event_t event;
    ~Event() { yaml_event_delete(&event); }
};

int Parser::readOneByte(void* self, unsigned char* buffer, size_t size, size_t* read) {
    auto* parser = static_cast<Parser*>(self);
    *read = 0;
    if (size > 0 && parser->fed_ < parser->bytes_.size()) {
        buffer[0] = static_cast<unsigned char>(parser->bytes_[parser->fed_++]);
        *read = 1;
    }
    return 1;
}

bool Parser::atValueOf(std::string_view key) const {
    if (key.empty() || open_.size() < 2 ||
        std::find(secret_.sections.begin(), secret_.sections.end(), rootKey_) ==
            secret_.sections.end()) {
        return false;
    }
    const Node& parent = doc_.nodes[open_.back()];
    if (parent.kind != NodeKind::kMapping || parent.count % 2 == 0) {
        return false;  // not a mapping value
    }
    const Node& written = doc_.nodes[parent.last];
    return written.kind == NodeKind::kScalar && written.text == key;
}

std::size_t Parser::byteAt(std::size_t index) {
    if (charIndex_ == 0 && byteIndex_ == 0 && bytes_.starts_with("\xEF\xBB\xBF")) {
        byteIndex_ = 3;  // the byte-order mark is no character of the text
    }
    while (charIndex_ < index && byteIndex_ < bytes_.size()) {
        ++byteIndex_;
        while (byteIndex_ < bytes_.size() && (bytes_[byteIndex_] & 0xC0) == 0x80) {
            ++byteIndex_;
        }
        ++charIndex_;
    }
    return byteIndex_;
}

bool Parser::cutAddressAt(const yaml_mark_t& end, std::string_view value) {
    if (bytes_.starts_with("\xFF\xFE") || bytes_.starts_with("\xFE\xFF") ||
        end.index < charIndex_) {
        return false;  // UTF-16: offsets are not bytes
    }
    std::string_view rest = bytes_.substr(byteAt(end.index));
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    const std::size_t hash = rest.find_first_not_of(" \t");
    if (hash == 0 || hash == std::string_view::npos || rest[hash] != '#') {
        return false;
    }
    return addressCutAtPassword(value, rest.substr(hash + 1));
}

NodeId Parser::add(Node node, const yaml_char_t* anchor) {
    auto id = static_cast<NodeId>(doc_.nodes.size());
    if (open_.size() == 1 && doc_.nodes[open_[0]].kind == NodeKind::kMapping &&
        doc_.nodes[open_[0]].count % 2 == 0) {
        rootKey_ = node.kind == NodeKind::kScalar ? node.text : std::string();
    }
    doc_.nodes.push_back(std::move(node));
    if (open_.empty()) {
        doc_.root = id;
    } else {
        Node& parent = doc_.nodes[open_.back()];
        if (parent.last == kNoNode) {
            parent.first = id;
        } else {
            doc_.nodes[parent.last].next = id;
        }
        parent.last = id;
        ++parent.count;
    }
    if (anchor) {
        anchors_[text(anchor)] = id;  // a later anchor of the same name takes over
    }
    return id;
}

std::uint32_t Parser::tagIndex(const yaml_char_t* tag) {
    if (!tag) {
        return 0;
    }
    auto [it, added] =
        tagIndex_.try_emplace(text(tag), static_cast<std::uint32_t>(doc_.tags.size()));
    if (added) {
        doc_.tags.push_back(it->first);
    }
    return it->second;
}

Result<Document> Parser::run() {
    for (;;) {
        Event e;
        if (!yaml_parser_parse(&parser_, &e.event)) {
            return parserError(parser_, bytes_);
        }
        const yaml_event_t& ev = e.event;
        int line = lineOf(ev.start_mark);
        switch (ev.type) {
            case YAML_DOCUMENT_START_EVENT: {
                const yaml_version_directive_t* v = ev.data.document_start.version_directive;
                if (v && !(v->major == 1 && v->minor == 1)) {
                    return syntaxError(line, "found incompatible YAML document");
                }
                break;
            }
            case YAML_STREAM_END_EVENT:
            case YAML_DOCUMENT_END_EVENT:
                return std::move(doc_);
            case YAML_ALIAS_EVENT: {
                std::string name = text(ev.data.alias.anchor);
                auto found = anchors_.find(name);
                if (found == anchors_.end()) {
                    const std::string shown = atSecretValue() ? "***" : visibleControls(name);
                    return syntaxError(line, "unknown anchor '" + shown + "' referenced");
                }
                Node n;
                n.kind = NodeKind::kAlias;
                n.line = line;
                n.text = std::move(name);
                n.target = found->second;
                n.insideTarget = found->second < isOpen_.size() && isOpen_[found->second];
                if (atSecretValue()) {
                    n.secret = true;
                    doc_.nodes[found->second].secret = true;
                }
                add(std::move(n), nullptr);
                break;
            }
            case YAML_SCALAR_EVENT: {
                Node n;
                n.kind = NodeKind::kScalar;
                n.line = line;
                n.text.assign(reinterpret_cast<const char*>(ev.data.scalar.value),
                              ev.data.scalar.length);
                n.tag = tagIndex(ev.data.scalar.tag);
                n.plain = ev.data.scalar.tag == nullptr &&
                          ev.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
                n.secret = atSecretValue();
                n.cutAddress = ev.data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
                               atValueOf(secret_.address) && cutAddressAt(ev.end_mark, n.text);
                add(std::move(n), ev.data.scalar.anchor);
                break;
            }
            case YAML_SEQUENCE_START_EVENT:
            case YAML_MAPPING_START_EVENT: {
                if (open_.size() >= kMaxNesting) {
                    return syntaxError(
                        line, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
                }
                bool seq = ev.type == YAML_SEQUENCE_START_EVENT;
                Node n;
                n.kind = seq ? NodeKind::kSequence : NodeKind::kMapping;
                // The event starts at an anchor or tag written before the collection;
                // it ends at the collection's first key, dash or bracket.
                n.line = lineOf(ev.end_mark);
                n.tag = tagIndex(seq ? ev.data.sequence_start.tag : ev.data.mapping_start.tag);
                NodeId id = add(std::move(n),
                                seq ? ev.data.sequence_start.anchor : ev.data.mapping_start.anchor);
                open_.push_back(id);
                if (isOpen_.size() <= id) {
                    isOpen_.resize(id + 1, false);
                }
                isOpen_[id] = true;
                break;
            }
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                isOpen_[open_.back()] = false;
                open_.pop_back();
                break;
            default:
                break;
        }
    }
}

}  // namespace

Result<Document> parseFirstDocument(std::string_view bytes, SecretKey secret) {
    return Parser(bytes, secret).run();
}

}  // namespace kolvo::yaml

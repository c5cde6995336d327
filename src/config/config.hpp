// The configuration record, how it is loaded from a file and how its bytes
// are decoded (config_decode.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "config/file_read.hpp"
#include "config/horn_keys.hpp"
#include "config/yaml_tree.hpp"

namespace kolvo {

// The file kolvo reads, looked up in the working directory, never next to the program.
inline constexpr const char* kConfigFileName = "config.yaml";

// What reading a configuration file came to, beside the record it filled.
// Loading writes nothing: its caller logs these (schedule/config_lines.hpp).
struct ConfigFile {
    std::string bytes;                       // the file's bytes, as far as they were read
    std::optional<Error> readError;          // the file could not be read (whole)
    ReadFault readFault = ReadFault::kNone;  // what kind of failure readError is
    std::optional<Error> decodeError;        // the bytes did not decode (whole)
    // The root keys as written (rootKeys), when the bytes were decoded: the
    // findings read them without parsing the file again.
    std::optional<std::vector<std::string>> rootKeys;

    // Read whole and decoded without an error.
    bool clean() const { return !readError && !decodeError; }
};

// One entry of `special` as written (special_days.hpp reads it): dates on which
// its own times replace `times`.
struct SpecialEntry {
    std::optional<std::vector<std::string>> Dates;  // absent when the entry has no `dates`
    std::optional<std::vector<std::string>> Times;  // absent when the entry has no `times`

    bool operator==(const SpecialEntry&) const = default;
};

struct config {
    std::map<std::string, std::string> Horn;
    // Whether the file has a `horn` key, one with nothing under it too.
    bool HornWritten = false;
    // Several horns, each entry with the keys of `horn` and a `name` of its own;
    // absent when the file has no `horns` key (schedule/horn_list.hpp reads it).
    std::optional<std::vector<std::map<std::string, std::string>>> Horns;
    std::vector<std::string> Times;
    std::vector<std::string> Days;
    // Dates on which the horn stays silent, as written (holidays.hpp reads them);
    // absent when the file has no `holidays` key.
    std::optional<std::vector<std::string>> Holidays;
    // Dates with horn times of their own; absent when the file has no `special` key.
    std::optional<std::vector<SpecialEntry>> Special;
    // The values of `url` (under horn or in an entry of horns) that YAML cut
    // at a comment where a password may have stood (addressCutAtPassword,
    // common/redact.hpp): no line shows what follows their "//".
    std::set<std::string> CutAddresses;

    // Reads config.yaml from the working directory and fills this record as
    // far as it could. Never fails; returns what went wrong.
    ConfigFile getConf();

    // Reads the file at `path` the way getConf reads config.yaml. Fills this
    // record as far as it could. Never fails; returns what went wrong.
    ConfigFile load(const std::string& path);

    // The value of a key under `horn`, empty text when the key is absent.
    std::string horn(const std::string& key) const;
};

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
inline constexpr std::array<std::string_view, 6> kConfigRootKeys = {"horn", "horns",    "times",
                                                                    "days", "holidays", "special"};

// Whether `key` is a merge key as the decoder takes it: a plain "<<", or one
// tagged !!merge. A merge key is written in place, never an alias.
bool isMergeKey(const yaml::Document& doc, const yaml::Node& key);

// The scalar keys of the document's root mapping as written, in file order;
// the keys of mappings merged in with "<<" stand where the merge key stands.
// Nothing when the root is not a mapping. What the record cannot show: a key
// it does not know leaves no trace there.
std::vector<std::string> rootKeys(const yaml::Document& doc);

// Decodes the first YAML document of `bytes` into `out`, which keeps what it
// already holds where the document says nothing. Returns the decoding error:
// a syntax fault (nothing stored), the list of type problems (everything that
// fits stored) or a decoding fault (what was stored before it kept). Never throws.
// With `keys`, the document's rootKeys go there (none when it does not parse).
std::optional<Error> decodeConfig(std::string_view bytes, config& out,
                                  std::vector<std::string>* keys = nullptr);

}  // namespace kolvo

// Decoding configuration files: one fixture per case under data/, with the record
// and the error text it must give.
#include "config/config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kolvo {
namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(KOLVO_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

using Horn = std::map<std::string, std::string>;
using List = std::vector<std::string>;

struct Case {
    const char* file;
    Horn horn;
    List times;
    List days;
    std::string error;  // empty: decoding reports nothing
};

const List kWorkdays = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
const List kFullTimes = {"08:00:00", "12:30:00", "15:45:00"};
const Horn kFullHorn = {{"url", "http://192.168.1.50/cgi-bin/horn?action=play"},
                        {"username", "admin"},
                        {"password", "s3cret"}};

const Case kCases[] = {
    // Well-formed files.
    {"full.yaml", kFullHorn, kFullTimes, kWorkdays, ""},
    {"full_utf16le.yaml", kFullHorn, kFullTimes, kWorkdays, ""},
    {"full_utf16be.yaml", kFullHorn, kFullTimes, kWorkdays, ""},
    {"utf8_bom.yaml", {}, {"08:00:00"}, {}, ""},
    {"crlf.yaml", {{"url", "http://horn.local/play"}}, {"08:00:00", "09:00:00"}, {}, ""},
    {"empty.yaml", {}, {}, {}, ""},
    {"comments_only.yaml", {}, {}, {}, ""},
    {"root_null.yaml", {}, {}, {}, ""},
    {"flow_lists.yaml",
     {{"url", "http://horn.local/play"}, {"username", "admin"}, {"password", "x: y"}},
     kFullTimes,
     {"Monday", "Friday"},
     ""},
    {"column1_lists_comments.yaml",
     {{"url", "http://horn.local/play #1"}},
     kFullTimes,
     {"Monday", "Friday#not a comment"},
     ""},
    // Every scalar keeps its text, whatever type YAML 1.1 gives it.
    {"scalar_texts.yaml",
     {{"url", "http://horn.local/play"},
      {"username", "yes"},
      {"password", "0123"},
      {"empty", ""},
      {"tilde", ""},
      {"quoted_null", "null"},
      {"float", "1e3"},
      {"date", "2024-01-01"},
      {"octal", "0o17"},
      {"folded", "this value spans two lines"},
      {"literal", "keep\n"},
      {"escaped", "tab\there"}},
     {"08:00:00", "8:00", "08:00:00.0", "1_000"},
     {},
     ""},
    {"password_no_empty.yaml",
     {{"url", "http://horn.local/play"}, {"username", "no"}, {"password", ""}},
     {},
     {},
     ""},
    {"nulls.yaml", {}, {}, {"", "Monday", "", "null", "", "", ""}, ""},
    {"capital_keys.yaml", {}, {}, {}, ""},
    {"second_document.yaml", {}, {"08:00:00"}, {}, ""},
    // Bytes after the first document are never looked at, however bad.
    {"later_document_bad_utf8.yaml", {}, {"1"}, {}, ""},
    {"later_document_control_char.yaml", {}, {"1"}, {}, ""},
    {"yaml_1_1.yaml", {}, {"08:00:00"}, {}, ""},
    {"anchors_merge.yaml",
     {{"url", "http://base.local/play"},
      {"username", "office"},
      {"password", "after"},
      {"realm", "office"}},
     {"08:00:00", "08:00:00"},
     kWorkdays,
     ""},
    {"tags_fit.yaml",
     {{"url", "http://horn.local/play"},
      {"port", "8080"},
      {"ratio", "2"},
      {"on", "yes"},
      {"none", ""},
      {"when", "2024-01-01"},
      {"password", "s3cret"},
      {"local", "text"},
      {"plain", "12"},
      {"<<", "quoted merge key is ordinary"}},
     {"08:00:00"},
     {},
     ""},
    {"repeated_keys.yaml",
     {{"url", "http://new.local/play"}, {"username", "admin"}, {"password", "s3cret"}},
     {"08:00:00"},
     {"Monday"},
     "yaml: unmarshal errors:\n  line 11: cannot unmarshal !!int `5` into []string"},

    // Type problems: everything that fits is stored.
    {"days_scalar.yaml",
     {{"url", "http://horn.local/play"}, {"username", "admin"}, {"password", "s3cret"}},
     kFullTimes,
     {},
     "yaml: unmarshal errors:\n  line 9: cannot unmarshal !!str `Monday` into []string"},
    {"nested_list.yaml",
     {},
     {"08:00:00", "15:45:00"},
     {"Monday", "Sunday"},
     "yaml: unmarshal errors:\n"
     "  line 3: cannot unmarshal !!seq into string\n"
     "  line 6: cannot unmarshal !!map into string"},
    {"long_values.yaml",
     {},
     {},
     {},
     "yaml: unmarshal errors:\n"
     "  line 1: cannot unmarshal !!str `http://...` into []string\n"
     "  line 2: cannot unmarshal !!str `Wednesday1` into []string\n"
     "  line 3: cannot unmarshal !!seq into map[string]string"},
    {"later_problem_keeps.yaml",
     {{"url", "http://horn.local/play"}},
     {"07:00:00"},
     {"Tuesday"},
     "yaml: unmarshal errors:\n"
     "  line 2: cannot unmarshal !!map into []string\n"
     "  line 5: cannot unmarshal !!str `just text` into map[string]string\n"
     "  line 9: cannot unmarshal !!seq into string"},
    {"horn_problems.yaml",
     {{"url", "http://horn.local/play"}, {"true", "bool key"}, {"8080", "int key"}},
     {},
     {},
     "yaml: unmarshal errors:\n"
     "  line 3: cannot unmarshal !!seq into string\n"
     "  line 4: cannot unmarshal !!seq into string\n"
     "  line 7: cannot unmarshal !!map into string"},
    // An anchor or a tag before a block collection does not move its line.
    {"anchored_block_lines.yaml",
     {},
     {},
     {},
     "yaml: unmarshal errors:\n"
     "  line 2: cannot unmarshal !!map into []string\n"
     "  line 4: cannot unmarshal !!map into []string\n"
     "  line 6: cannot unmarshal !!seq into map[string]string"},
    {"root_list.yaml",
     {},
     {},
     {},
     "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into kolvo.config"},
    {"root_scalar.yaml",
     {},
     {},
     {},
     "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `just so...` into kolvo.config"},
    // The classic alias bomb nests lists, which these fields never expand.
    {"laughs.yaml",
     {},
     {},
     List(9, "lol"),
     "yaml: unmarshal errors:\n  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string\n"
     "  line 8: cannot unmarshal !!seq into string"},

    // Syntax faults: nothing is stored.
    {"tab_indent.yaml", {}, {}, {}, "yaml: line 4: found character that cannot start any token"},
    {"unknown_anchor.yaml", {}, {}, {}, "yaml: line 3: unknown anchor 'weekday' referenced"},
    {"yaml_1_2.yaml", {}, {}, {}, "yaml: line 1: found incompatible YAML document"},
    {"control_char.yaml", {}, {}, {}, "yaml: line 2: control characters are not allowed"},
    {"bad_utf8.yaml", {}, {}, {}, "yaml: line 2: invalid leading UTF-8 octet"},
    {"first_document_bad_utf8.yaml", {}, {}, {}, "yaml: line 2: invalid leading UTF-8 octet"},

    // Decoding faults: what was stored before the fault stays.
    {"bad_tag.yaml",
     {{"url", "http://horn.local/play"}},
     {"08:00:00"},
     {},
     "yaml: cannot decode !!str `***` as a !!int"},
    {"fault_keeps_earlier.yaml",
     {{"url", "http://horn.local/play"}, {"username", "admin"}},
     {"08:00:00"},
     {},
     "yaml: cannot decode !!str `***` as a !!bool"},
    {"bad_base64.yaml",
     {{"url", "u"}},
     {"08:00:00"},
     {},
     "yaml: !!binary value contains invalid base64 data"},
    {"self_anchor.yaml",
     {{"url", "http://horn.local/play"}},
     {"08:00:00"},
     {},
     "yaml: anchor 'h' value contains itself"},
    {"list_contains_itself.yaml", {}, {}, {"Monday"}, "yaml: anchor 't' value contains itself"},
    {"merge_scalar.yaml",
     {{"url", "http://horn.local/play"}},
     {"08:00:00"},
     {},
     "yaml: map merge requires map or sequence of maps as the value"},
    {"alias_bomb.yaml",
     {{"a", "x"}, {"b", "y"}, {"c", "z"}},
     {"08:00:00"},
     {},
     "yaml: document contains excessive aliasing"},
    // 200 aliases of one 40 kB text: few steps, but 8 MB of text from a 40 kB file.
    {"alias_bytes.yaml", {}, {}, {"Monday"}, "yaml: document contains excessive aliasing"},
};

class DecodeFixture : public testing::TestWithParam<Case> {};

TEST_P(DecodeFixture, StoresWhatFitsAndReportsTheError) {
    const Case& c = GetParam();
    config record;
    std::optional<Error> error = decodeConfig(readFixture(c.file), record);
    EXPECT_EQ(record.Horn, c.horn);
    EXPECT_EQ(record.Times, c.times);
    EXPECT_EQ(record.Days, c.days);
    EXPECT_EQ(error ? error->text : "", c.error);
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, DecodeFixture, testing::ValuesIn(kCases), caseName);

struct Decoded {
    config record;
    std::string error;
};

Decoded decode(const std::string& yaml) {
    Decoded out;
    if (std::optional<Error> error = decodeConfig(yaml, out.record)) {
        out.error = error->text;
    }
    return out;
}

TEST(Decode, KeepsWhatTheRecordHeldWhereTheFileIsSilent) {
    config record;
    record.Times = {"07:00:00"};
    record.Horn = {{"url", "http://old"}};
    EXPECT_FALSE(decodeConfig("days: [Monday]\nhorn: {username: u}\n", record));
    EXPECT_EQ(record.Times, List{"07:00:00"});
    EXPECT_EQ(record.Days, List{"Monday"});
    EXPECT_EQ(record.Horn, (Horn{{"url", "http://old"}, {"username", "u"}}));
}

TEST(Decode, HolidaysReadLikeTheOtherLists) {
    // Absent unless the key is written; block, flow and quoted entries as written.
    EXPECT_FALSE(decode("times: [08:00:00]\n").record.Holidays.has_value());
    Decoded d = decode(
        "holidays:\n  - 2026-12-25\n  - \"2026-12-24..2027-01-06\"\n  - '--02-29'\n  - --12-31\n");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Holidays,
              (List{"2026-12-25", "2026-12-24..2027-01-06", "--02-29", "--12-31"}));
    EXPECT_EQ(decode("holidays: [2026-12-25, --01-01]").record.Holidays,
              (List{"2026-12-25", "--01-01"}));
    // A null value is an empty list; a null entry is empty text.
    EXPECT_EQ(decode("holidays:\n").record.Holidays, List{});
    EXPECT_EQ(decode("holidays: [~, 2026-12-25]").record.Holidays, (List{"", "2026-12-25"}));
    // A scalar in place of the list is the type problem of times and days; the key
    // still counts as written.
    d = decode("holidays: 2026-12-25\n");
    EXPECT_EQ(d.error,
              "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!timestamp `2026-12-25` "
              "into []string");
    EXPECT_EQ(d.record.Holidays, List{});
    // A nested entry is left out; a later key replaces the earlier list.
    d = decode("holidays: [2026-12-25, [x], --01-01]\nholidays: [2027-01-01]\n");
    EXPECT_EQ(d.error, "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string");
    EXPECT_EQ(d.record.Holidays, List{"2027-01-01"});
    // A syntax fault stores nothing, the key included.
    EXPECT_FALSE(decode("holidays: [2026-12-25\n\tx").record.Holidays.has_value());
    // Holidays written Holidays are an unknown key.
    EXPECT_FALSE(decode("Holidays: [2026-12-25]").record.Holidays.has_value());
}

TEST(Decode, HornsAreEntriesReadLikeTheHorn) {
    using Entries = std::vector<Horn>;
    struct Row {
        const char* yaml;
        std::optional<Entries> horns;  // absent: the record has no `horns`
        const char* error;
    } rows[] = {
        {"times: [08:00:00]\n", std::nullopt, ""},
        {"horns:\n  - name: hall\n    url: http://10.0.0.5/horn\n  - url: http://10.0.0.6/horn\n"
         "    username: admin\n",
         Entries{{{"name", "hall"}, {"url", "http://10.0.0.5/horn"}},
                 {{"url", "http://10.0.0.6/horn"}, {"username", "admin"}}},
         ""},
        {"horns: [{url: a}, {url: b, x: y}]", Entries{{{"url", "a"}}, {{"url", "b"}, {"x", "y"}}},
         ""},
        // Null is an empty list, a null entry one without keys; the key counts as written.
        {"horns:\n", Entries{}, ""},
        {"horns: [~, {url: a}]", Entries{{}, {{"url", "a"}}}, ""},
        // An entry that is not a mapping is left out with its line.
        {"horns:\n  - http://10.0.0.5/horn\n  - url: b\n", Entries{{{"url", "b"}}},
         "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!str `http://...` into "
         "map[string]string"},
        {"horns: {url: a}", Entries{},
         "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into []map[string]string"},
        {"horns: [{url: [a]}]", Entries{{}},
         "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string"},
        // Anchors and merge keys as under `horn`.
        {"horns: [&h {username: u, url: a}, {<<: *h, url: b}]",
         Entries{{{"username", "u"}, {"url", "a"}}, {{"username", "u"}, {"url", "b"}}}, ""},
    };
    for (const Row& row : rows) {
        const Decoded d = decode(row.yaml);
        EXPECT_EQ(d.error, row.error) << row.yaml;
        EXPECT_EQ(d.record.Horns, row.horns) << row.yaml;
    }
    // `horn` and `horns` are both stored: the list's own rules refuse the pair.
    const Decoded both = decode("horn: {url: a}\nhorns: [{url: b}]\n");
    EXPECT_EQ(both.record.Horn, (Horn{{"url", "a"}}));
    EXPECT_EQ(both.record.Horns, (Entries{{{"url", "b"}}}));
}

TEST(Decode, SpecialDaysAreEntriesOfDatesAndTimes) {
    using Entries = std::vector<SpecialEntry>;
    const auto entry = [](std::optional<List> dates, std::optional<List> times) {
        return SpecialEntry{std::move(dates), std::move(times)};
    };
    struct Row {
        const char* yaml;
        std::optional<Entries> special;  // absent: the record has no `special`
        const char* error;
    };
    const Row rows[] = {
        {"times: [08:00:00]\n", std::nullopt, ""},
        // Block and flow forms; every date and time as written.
        {"special:\n"
         "  - dates: [2027-01-29, \"2027-03-01..2027-03-05\", '--06-30']\n"
         "    times:\n      - 08:00:00\n      - 12:00:00\n"
         "  - {dates: [2027-02-01], times: []}\n",
         Entries{entry(List{"2027-01-29", "2027-03-01..2027-03-05", "--06-30"},
                       List{"08:00:00", "12:00:00"}),
                 entry(List{"2027-02-01"}, List{})},
         ""},
        // A key left out stays absent; a null value is an empty list; a null
        // entry has neither key; other keys are skipped like unknown root keys.
        {"special:\n  - dates: [2027-01-29]\n  - times:\n  -\n  - {name: exams}\n",
         Entries{entry(List{"2027-01-29"}, std::nullopt), entry(std::nullopt, List{}),
                 entry(std::nullopt, std::nullopt), entry(std::nullopt, std::nullopt)},
         ""},
        {"special:\n", Entries{}, ""},
        // Keys are compared exactly.
        {"special: [{Dates: [2027-01-29], TIMES: [08:00:00]}]",
         Entries{entry(std::nullopt, std::nullopt)}, ""},
        {"Special: [{dates: [2027-01-29], times: [08:00:00]}]", std::nullopt, ""},
        // Type problems: what fits is stored, the key counts as written.
        {"special: 2027-01-29\n", Entries{},
         "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!timestamp `2027-01-29` into "
         "[]kolvo.special"},
        {"special:\n  - 2027-01-29\n  - {dates: [2027-01-29], times: [08:00:00]}\n",
         Entries{entry(List{"2027-01-29"}, List{"08:00:00"})},
         "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!timestamp `2027-01-29` into "
         "kolvo.special"},
        {"special:\n  - dates: 2027-01-29\n    times: [[08:00:00], 09:00:00]\n",
         Entries{entry(List{}, List{"09:00:00"})},
         "yaml: unmarshal errors:\n"
         "  line 2: cannot unmarshal !!timestamp `2027-01-29` into []string\n"
         "  line 3: cannot unmarshal !!seq into string"},
        // Merge keys and aliases inside an entry, as elsewhere.
        {"exam: &exam {times: [08:30:00, 11:30:00]}\n"
         "special:\n  - {<<: *exam, dates: [2027-03-01]}\n  - *exam\n",
         Entries{entry(List{"2027-03-01"}, List{"08:30:00", "11:30:00"}),
                 entry(std::nullopt, List{"08:30:00", "11:30:00"})},
         ""},
        // A later key replaces the earlier list.
        {"special: [{dates: [2027-01-29]}]\nspecial: []\n", Entries{}, ""},
        // A syntax fault stores nothing, the key included.
        {"special: [{dates: [2027-01-29]\n\tx", std::nullopt, "*"},
    };
    for (const Row& row : rows) {
        const Decoded d = decode(row.yaml);
        if (std::string(row.error) != "*") {
            EXPECT_EQ(d.error, row.error) << row.yaml;
        }
        EXPECT_EQ(d.record.Special, row.special) << row.yaml;
    }
}

TEST(Decode, ProblemLinesNameTheInferredOrWrittenTag) {
    struct {
        const char* value;
        const char* shown;
    } cases[] = {
        {"8", "!!int `8`"},
        {"0x1F", "!!int `0x1F`"},
        {"-0b101", "!!int `-0b101`"},
        {"1_000", "!!int `1_000`"},
        {"1.5", "!!float `1.5`"},
        {"1e3", "!!float `1e3`"},
        {".inf", "!!float `.inf`"},
        {"-.INF", "!!float `-.INF`"},
        {".NaN", "!!float `.NaN`"},
        {"yes", "!!bool `yes`"},
        {"Off", "!!bool `Off`"},
        {"y", "!!bool `y`"},
        {"2024-01-01", "!!timestamp `2024-01-01`"},
        {"2001-12-14t21:59:43.10-05:00", "!!timestamp `2001-12...`"},
        {"08:00:00", "!!str `08:00:00`"},
        {"\"8\"", "!!str `8`"},
        {"'yes'", "!!str `yes`"},
        {"!!str 8", "!!str `8`"},
        {"!custom 8", "!custom `8`"},
        {"!!binary aGk=", "!!binary `aGk=`"},
        {"exactly10b", "!!str `exactly10b`"},
        {"eleven byte", "!!str `eleven ...`"},
        {"{a: b}", "!!map"},
    };
    for (const auto& c : cases) {
        Decoded d = decode(std::string("times: ") + c.value + "\n");
        EXPECT_EQ(d.error, std::string("yaml: unmarshal errors:\n  line 1: cannot unmarshal ") +
                               c.shown + " into []string")
            << c.value;
    }
}

TEST(Decode, ExplicitScalarTagsMustFitTheirValue) {
    struct {
        const char* value;
        const char* error;  // empty: fits
    } cases[] = {
        {"!!int 12", ""},
        {"!!int \"12\"", ""},
        {"!!float 12", ""},
        {"!!float .5", ""},
        {"!!bool off", ""},
        {"!!null ''", ""},
        {"!!timestamp 2024-02-29", ""},
        {"!!str ~", ""},
        {"!!int 1.5", "yaml: cannot decode !!float `1.5` as a !!int"},
        {"!!bool 1", "yaml: cannot decode !!int `1` as a !!bool"},
        {"!!null 0", "yaml: cannot decode !!int `0` as a !!null"},
        {"!!timestamp 2023-02-29", "yaml: cannot decode !!str `2023-02-29` as a !!timestamp"},
        {"!!float abc", "yaml: cannot decode !!str `abc` as a !!float"},
        {"!!binary aGk", "yaml: !!binary value contains invalid base64 data"},
    };
    for (const auto& c : cases) {
        Decoded d = decode(std::string("horn: {k: ") + c.value + "}\n");
        EXPECT_EQ(d.error, c.error) << c.value;
    }
    EXPECT_EQ(decode("horn: {k: !!str ~}").record.horn("k"), "~");
    EXPECT_EQ(decode("horn: {k: !!null ''}").record.Horn.count("k"), 1u);
    EXPECT_EQ(decode("horn: {k: !!binary \"aGVs\\nbG8=\"}").record.horn("k"), "hello");
    EXPECT_EQ(decode("horn:\n  k: !!binary |\n    aGVs\n    bG8=\n").record.horn("k"), "hello");
    // A tag on a root key is checked like any other.
    EXPECT_EQ(decode("!!int times: [a]").error, "yaml: cannot decode !!str `times` as a !!int");
}

TEST(Decode, FaultTextsNeverQuoteTheHornPassword) {
    struct {
        const char* yaml;
        const char* error;
    } cases[] = {
        {"times: [a]\nhorn:\n  url: u\n  password: *Hunter2\n",
         "yaml: line 4: unknown anchor '***' referenced"},
        {"horn: {password: !!int Sekr3t}", "yaml: cannot decode !!str `***` as a !!int"},
        {"horn: {password: !!bool Sekr3t}", "yaml: cannot decode !!str `***` as a !!bool"},
        {"horn: {password: !!float Sekr3t}", "yaml: cannot decode !!str `***` as a !!float"},
        {"horn: {password: !!timestamp Sekr3t}",
         "yaml: cannot decode !!str `***` as a !!timestamp"},
        {"horn: {password: !!null Sekr3t}", "yaml: cannot decode !!str `***` as a !!null"},
        // However the password reaches the horn's settings.
        {"horn: {<<: {password: *Hunter2}}", "yaml: line 1: unknown anchor '***' referenced"},
        {"base: &b {password: !!int Sekr3t}\nhorn: {<<: *b}",
         "yaml: cannot decode !!str `***` as a !!int"},
        {"horn: &p {password: *p}", "yaml: anchor '***' value contains itself"},
        // The same under each entry of a list of horns.
        {"horns:\n  - url: u\n    password: *Hunter2\n",
         "yaml: line 3: unknown anchor '***' referenced"},
        {"horns: [{name: a}, {password: !!int Sekr3t}]",
         "yaml: cannot decode !!str `***` as a !!int"},
        {"horns: [{url: !!int \"http://admin:Hunter2@10.0.0.5/horn\"}]",
         "yaml: cannot decode !!str `http://admin:***@10.0.0.5/horn` as a !!int"},
        // Everything else is quoted as before.
        {"horn: {username: !!int Sekr3t}", "yaml: cannot decode !!str `Sekr3t` as a !!int"},
        {"horn: {username: *Hunter2}", "yaml: line 1: unknown anchor 'Hunter2' referenced"},
        {"other: {password: *Hunter2}", "yaml: line 1: unknown anchor 'Hunter2' referenced"},
        {"password: *Hunter2", "yaml: line 1: unknown anchor 'Hunter2' referenced"},
        {"horn: {*Hunter2: x}", "yaml: line 1: unknown anchor 'Hunter2' referenced"},
        {"horn: {password: x, url: !!int Sekr3t}", "yaml: cannot decode !!str `Sekr3t` as a !!int"},
        // Nor the password of the horn's address, nor what may be one.
        {"horn: {url: !!int \"http://admin:Hunter2@10.0.0.5/horn\"}",
         "yaml: cannot decode !!str `http://admin:***@10.0.0.5/horn` as a !!int"},
        {"horn: {url: !!int \"http://a^b/admin:Hunter2 #1@10.0.0.5/horn\"}",
         "yaml: cannot decode !!str `http://a^b/admin:***@10.0.0.5/horn` as a !!int"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.yaml).error, c.error) << c.yaml;
    }
}

TEST(Decode, FaultTextsMaskAScalarUnderHornAndAPasswordWhereverItStands) {
    const std::string unmarshal = "yaml: unmarshal errors:\n  ";
    struct {
        const char* yaml;
        std::string error;
    } cases[] = {
        // A scalar where the horn's settings belong may be an address with its password.
        {"horn: u:secret@10.0.0.5",
         unmarshal + "line 1: cannot unmarshal !!str `u:***@1...` into map[string]string"},
        {"horns: [admin:Hunter2@10.0.0.5]",
         unmarshal + "line 1: cannot unmarshal !!str `admin:*...` into map[string]string"},
        {"horns: admin:Hunter2@10.0.0.5",
         unmarshal + "line 1: cannot unmarshal !!str `admin:*...` into []map[string]string"},
        {"horn: {name: !!int u:secret@h}", "yaml: cannot decode !!str `u:***@h` as a !!int"},
        // A password, or an alias of one, is masked under any key.
        // An alias's fault names the line of the value it stands for.
        {"horn: {password: &p Hunter2}\ntimes: *p",
         unmarshal + "line 1: cannot unmarshal !!str `***` into []string"},
        {"horn: {password: Hunter2}\ndays: Hunter2",
         unmarshal + "line 2: cannot unmarshal !!str `***` into []string"},
        {"horn: {password: Hunter2}\ntimes: [!!int Hunter2]",
         "yaml: cannot decode !!str `***` as a !!int"},
        {"times: [&p Hunter2]\nhorns: [{password: *p}]\ndays: *p",
         unmarshal + "line 1: cannot unmarshal !!str `***` into []string"},
        // Invisible characters show escaped, before and after a cut.
        {"days: \"Mon\\u202eday\"",
         unmarshal + "line 1: cannot unmarshal !!str `Mon\\u202eday` into []string"},
        {"days: \"Monday \\u202eand more\"",
         unmarshal + "line 1: cannot unmarshal !!str `Monday ...` into []string"},
        {"times: [!!int \"8\\u2066\"]", "yaml: cannot decode !!str `8\\u2066` as a !!int"},
        // Other values outside the horn's settings are quoted as before.
        {"horn: {password: Hunter2}\ndays: Hunter3",
         unmarshal + "line 2: cannot unmarshal !!str `Hunter3` into []string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.yaml).error, c.error) << c.yaml;
    }
}

TEST(Decode, AnAddressCutAtACommentWhereAPasswordStoodIsRecorded) {
    struct {
        const char* yaml;
        std::set<std::string> cut;
    } cases[] = {
        {"horn:\n  url: http://admin:Hun #ter2@127.0.0.1:9/horn\n", {"http://admin:Hun"}},
        {"horn:\n  url: http://admin:12/34 #Hunter2@127.0.0.1:9/horn\n", {"http://admin:12/34"}},
        {"horn: {url: http://admin:Hun #ter2\n  , username: u}\n", {"http://admin:Hun"}},
        {"horns:\n  - url: http://h/x\n  - url: http://admin:Hun #ter2@h\n", {"http://admin:Hun"}},
        // Characters before it count once each, however many bytes they take.
        {"# Grüße, Ωμέγα\nhorn:\n  url: http://admin:Hun #ter2@h\n", {"http://admin:Hun"}},
        {"\xEF\xBB\xBFhorn:\n  url: http://admin:Hun #ter2@h\n", {"http://admin:Hun"}},
        {"# é\r\nhorn:\r\n  username: Grüße\r\n  url: http://admin:Hun #ter2@h\r\n",
         {"http://admin:Hun"}},
        // An alias of it is the same value.
        {"horns:\n  - url: &u http://admin:Hun #ter2@h\n  - url: *u\n", {"http://admin:Hun"}},
        // A host that could be meant, a quoted value, another key: none.
        {"horn:\n  url: http://h:80/horn #1\n", {}},
        {"horn:\n  url: \"http://admin:Hun\" #ter2@h\n", {}},
        {"horn:\n  username: admin:Hun #ter2@h\n", {}},
        {"other:\n  url: http://admin:Hun #ter2@h\n", {}},
    };
    for (const auto& c : cases) {
        config conf;
        decodeConfig(c.yaml, conf);
        EXPECT_EQ(conf.CutAddresses, c.cut) << c.yaml;
    }
}

TEST(Decode, MergeKeysFollowTheirPrecedence) {
    // Written after the merge wins over merged; merged wins over written before.
    Decoded d = decode(
        "base: &b {url: merged, username: merged, password: merged}\n"
        "horn: {url: before, <<: *b, password: after}\n");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Horn,
              (Horn{{"url", "merged"}, {"username", "merged"}, {"password", "after"}}));

    // Of a list of mappings, the earlier one wins.
    d = decode("horn: {<<: [{url: first}, {url: second, username: second}]}\n");
    EXPECT_EQ(d.record.Horn, (Horn{{"url", "first"}, {"username", "second"}}));

    // At the root, merged fields take part in the repeated-key rules.
    d = decode(
        "common: &c {times: [08:00:00], horn: {url: merged}}\n"
        "horn: {url: before, username: u}\n"
        "<<: *c\n"
        "days: [Monday]\n");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Times, List{"08:00:00"});
    EXPECT_EQ(d.record.Horn, (Horn{{"url", "merged"}, {"username", "u"}}));

    // The explicit merge tag marks a merge key too; a quoted << does not.
    EXPECT_EQ(decode("horn: {!!merge <<: {url: x}}").record.Horn, (Horn{{"url", "x"}}));
    EXPECT_EQ(decode("horn: {'<<': {url: x}}").error,
              "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into string");

    // An alias to a list of mappings merges like the list itself.
    d = decode("maps: &m [{url: a}, {username: b}]\nhorn: {<<: *m}\n");
    EXPECT_EQ(d.record.Horn, (Horn{{"url", "a"}, {"username", "b"}}));

    const std::string wantMap = "yaml: map merge requires map or sequence of maps as the value";
    EXPECT_EQ(decode("horn: {<<: [{url: a}, b]}").error, wantMap);
    EXPECT_EQ(decode("horn: {<<: ~}").error, wantMap);
    EXPECT_EQ(decode("s: &s text\nhorn: {<<: *s}").error, wantMap);
    // A faulty list merges nothing at all.
    d = decode("horn: {url: x, <<: [{username: a}, 5]}");
    EXPECT_EQ(d.record.Horn, (Horn{{"url", "x"}}));
}

TEST(Decode, AnAnchorNestedInItselfIsAFault) {
    EXPECT_EQ(decode("horn: &h {<<: [*h]}").error, "yaml: anchor 'h' value contains itself");
    EXPECT_EQ(decode("&r {times: [a], <<: *r}").error, "yaml: anchor 'r' value contains itself");
    // Through a list or a mapping too, however deep the alias stands.
    EXPECT_EQ(decode("times: &t [a, *t, b]").error, "yaml: anchor 't' value contains itself");
    EXPECT_EQ(decode("horn: &h {url: x, <<: {k: *h}}").error,
              "yaml: anchor 'h' value contains itself");
    // Through an alias to a node that holds one.
    EXPECT_EQ(decode("x: &a [&b [*a], 1]\ntimes: *b").error,
              "yaml: anchor 'a' value contains itself");
    // Only where decoding goes: under a key the record skips, nothing is reported.
    Decoded d = decode("other: &o [a, *o]\ntimes: [b]\n");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Times, List{"b"});
    // An alias to an earlier, finished node is not a cycle.
    d = decode("times: [&a x, *a, [*a]]\n");
    EXPECT_EQ(d.record.Times, (List{"x", "x"}));
    EXPECT_EQ(d.error, "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string");
}

TEST(Decode, AliasesMayDoubleTheWorkOfALargeDocument) {
    // 20000 entries expanded once: alias steps beyond the floor, within the document's size.
    std::string yaml = "list: &l [";
    for (int i = 0; i < 20000; ++i) {
        yaml += "a,";
    }
    yaml += "b]\ntimes: *l\n";
    Decoded d = decode(yaml);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Times.size(), 20001u);

    // Expanded three times over, the same list is refused.
    d = decode(yaml + "days: *l\nhorn: {<<: {}}\ntimes: *l\ndays: *l\n");
    EXPECT_EQ(d.error, "yaml: document contains excessive aliasing");
}

TEST(Decode, ExpansionIsBoundedInBytesToo) {
    // 3000 aliases of one 1 MB text would store 3 GB; the decoder stops near the
    // bound instead, and keeps what it had before.
    std::string yaml = "days: [Monday]\nbig: &s " + std::string(1 << 20, 'x') + "\ntimes: [";
    for (int i = 0; i < 3000; ++i) {
        yaml += "*s,";
    }
    yaml += "]\n";
    Decoded d = decode(yaml);
    EXPECT_EQ(d.error, "yaml: document contains excessive aliasing");
    EXPECT_TRUE(d.record.Times.empty());
    EXPECT_EQ(d.record.Days, List{"Monday"});

    // Within the bound, a long text aliased a few times is fine.
    yaml = "big: &s " + std::string(1 << 20, 'x') + "\ntimes: [*s, *s, *s, *s]\n";
    d = decode(yaml);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Times.size(), 4u);

    EXPECT_EQ(expansionByteLimit(0), kExpansionByteFloor);
    EXPECT_EQ(expansionByteLimit(static_cast<std::size_t>(-1)), static_cast<std::size_t>(-1));
}

TEST(Decode, ExpansionThatMultipliesProblemLinesStops) {
    // Each level merges the one below nine times; its list values are all type
    // problems, so without the guard the problem lines would number 9^12.
    std::string yaml = "l0: &l0 {a: [x], b: [y]}\n";
    for (int i = 1; i <= 12; ++i) {
        yaml += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " {<<: [";
        for (int k = 0; k < 9; ++k) {
            yaml += (k ? ", *l" : "*l") + std::to_string(i - 1);
        }
        yaml += "]}\n";
    }
    yaml += "horn: *l12\n";
    EXPECT_EQ(decode(yaml).error, "yaml: document contains excessive aliasing");
}

TEST(Decode, DeepNestingIsRefusedNotRecursedInto) {
    std::string deep(100000, '[');
    EXPECT_EQ(decode("times: " + deep).error, "yaml: line 1: nesting deeper than 512 levels");

    std::string ok = "times: " + std::string(400, '[') + std::string(400, ']') + "\n";
    EXPECT_EQ(decode(ok).error,
              "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string");

    // A chain of merges through aliases nests the decoding without nesting the text.
    std::string chain = "m0: &m0 {url: x}\n";
    for (int i = 1; i <= 2000; ++i) {
        chain += "m" + std::to_string(i) + ": &m" + std::to_string(i) + " {<<: *m" +
                 std::to_string(i - 1) + "}\n";
    }
    EXPECT_EQ(decode(chain + "horn: *m2000\n").error, "yaml: document contains excessive aliasing");
    Decoded d = decode(chain + "horn: *m100\n");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Horn, (Horn{{"url", "x"}}));
}

TEST(Decode, EncodingFaultsAreSyntaxFaults) {
    // UTF-16 without its byte-order mark reads as UTF-8 with NUL characters.
    std::string noBom("t\0i\0m\0e\0s\0:\0 \0[\0]\0", 18);
    EXPECT_EQ(decode(noBom).error, "yaml: line 1: control characters are not allowed");
    // In UTF-16 the line still counts the input's own line breaks.
    std::string le("\xFF\xFE", 2);
    for (char c : std::string("a: b\nc: \x01\n")) {
        le += c;
        le += '\0';
    }
    EXPECT_EQ(decode(le).error, "yaml: line 2: control characters are not allowed");
    EXPECT_EQ(decode("times: [a]\n\xC3").error, "yaml: line 2: incomplete UTF-8 octet sequence");
}

TEST(Decode, FirstDocumentOnlyEvenWhenALaterOneIsBroken) {
    // Bad bytes in a later document, near or far, never reject the first.
    for (const std::string& gap : {std::string(), std::string(40000, '#')}) {
        for (const std::string& later : {std::string("\xFF\n"), std::string("{a: \x01}\n"),
                                         std::string("a: \xC3"), std::string("\t\x00")}) {
            Decoded d = decode("times: [1]\n#" + gap + "\n--- " + later);
            EXPECT_EQ(d.error, "") << later;
            EXPECT_EQ(d.record.Times, List{"1"}) << later;
        }
    }
    // Right after the marker, a bad byte is no blank: the marker is not one.
    EXPECT_EQ(decode("times: [1]\n---\xFF").error, "yaml: line 2: invalid leading UTF-8 octet");

    Decoded d = decode("times: [08:00:00]\n---\ntimes: [\"unclosed\n");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Times, List{"08:00:00"});
    d = decode("---\ntimes: [a]\n...\n%YAML 1.2\n---\ntimes: [b]\n");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.record.Times, List{"a"});
}

}  // namespace
}  // namespace kolvo

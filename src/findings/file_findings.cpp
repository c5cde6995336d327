// The traps a newcomer meets before any setting counts: the wrong folder, a
// file saved as "ANSI" or UTF-16, tabs, and a # inside an unquoted value of
// a horn's settings.
#include <unistr.h>

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/redact.hpp"
#include "config/file_identity.hpp"
#include "config/horn_keys.hpp"
#include "findings/file_findings.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;

// Where the Debian package puts the file.
constexpr const char* kPackageFolder = "/etc/kolvo";
constexpr std::string_view kSaveAsUtf8 = "save the file as UTF-8";

std::string utf8Text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool isFile(const fs::path& path) {
    std::error_code fault;
    return fs::is_regular_file(path, fault);
}

// The names an editor or Explorer leaves a file with by mistake.
std::vector<fs::path> lookAlikes(const fs::path& file) {
    const fs::path stem = file.parent_path() / file.stem();
    std::vector<fs::path> found;
    for (const fs::path& candidate :
         {fs::path(file.string() + ".txt"), fs::path(stem.string() + ".yml"),
          fs::path(stem.string() + ".yml.txt"), fs::path(file.string() + ".yaml")}) {
        if (candidate != file && isFile(candidate)) {
            found.push_back(candidate);
        }
    }
    return found;
}

Finding notFound(const std::string& path) {
    std::error_code fault;
    const fs::path file = fs::absolute(fs::u8path(path), fault).lexically_normal();
    const fs::path folder = file.parent_path();
    Finding finding{Severity::kError,
                    kFileNotFound,
                    {{"Folder", utf8Text(folder)}, {"File", utf8Text(file.filename())}}};
    const std::vector<fs::path> alike = lookAlikes(file);
    const fs::path packageFile = fs::path(kPackageFolder) / file.filename();
    if (!alike.empty()) {
        finding.arguments.push_back({"Found", utf8Text(alike.front().filename())});
        finding.arguments.push_back({"Write", "rename " + utf8Text(alike.front().filename()) +
                                                  " to " + utf8Text(file.filename())});
    } else if (folder != fs::path(kPackageFolder) && isFile(packageFile)) {
        finding.arguments.push_back(
            {"Write", "cd " + std::string(kPackageFolder) + ", the folder of the package's file"});
    } else {
        finding.arguments.push_back(
            {"Why", std::string("kolvo reads config.yaml in the folder it is started in")});
    }
    return finding;
}

// A link at `path` whose target is not there: the link, and where it points.
Finding danglingLink(const std::string& path) {
    std::error_code fault;
    const fs::path link = fs::absolute(fs::u8path(path), fault).lexically_normal();
    const fs::path target = fs::read_symlink(link, fault);
    const fs::path missing = (link.parent_path() / target).lexically_normal();
    return {Severity::kError,
            kFileLinkDangles,
            {{"File", utf8Text(link)},
             {"Link to", utf8Text(fault ? fs::path() : missing)},
             {"Write", std::string("put the file where the link points, or point the link at "
                                   "the file")}}};
}

// What stands at `path` in place of a file, as the read error says it.
std::string whatIsThere(const std::string& path) {
    std::error_code fault;
    switch (fs::status(fs::u8path(path), fault).type()) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a named pipe";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "a device";
    }
}

Finding notAFile(const std::string& path) {
    const std::string name = utf8Text(fs::u8path(path).filename());
    return {Severity::kError,
            kFileNotAFile,
            {{"File", name},
             {"Why", name + " is " + whatIsThere(path) + ": kolvo reads only a plain file"},
             {"Write", "the configuration as a plain file named " + name + " in its place"}}};
}

Finding tooLarge(const std::string& path) {
    const std::string name = utf8Text(fs::u8path(path).filename());
    return {Severity::kError,
            kFileTooLarge,
            {{"File", name},
             {"Why", "kolvo reads at most " + std::to_string(kMaxFileBytes) +
                         " bytes (16 MiB) and leaves a larger file unread"},
             {"Write", std::string("a shorter file: one entry for a range of dates, a yearly "
                                   "date for a day that comes back every year")}}};
}

std::string lineNumberAt(std::string_view bytes, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        line += bytes[i] == '\n' ? 1 : 0;
    }
    return std::to_string(line);
}

bool hasByteOrderMark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// How many bytes of the file's start tell whether it was saved as UTF-16.
constexpr std::size_t kFirstBlock = 1024;

// Text saved as UTF-16 without a byte-order mark. A configuration file is
// mostly ASCII (keys, blanks, line breaks, digits), and each such character
// has a zero byte, all at the same place of their pairs, even where the rest
// is in another script ("# Расписание звонков"): over the first block, zero
// bytes stand at one place of the pairs at least once in eight (and four
// times, unless the file is shorter), and hardly ever at the other. UTF-8
// text has no zero byte at all.
bool looksLikeUtf16(std::string_view bytes) {
    const std::size_t pairs = std::min(bytes.size(), kFirstBlock) / 2;
    std::size_t zeroLow = 0, zeroHigh = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        zeroLow += bytes[2 * i] == '\0' ? 1 : 0;
        zeroHigh += bytes[2 * i + 1] == '\0' ? 1 : 0;
    }
    const std::size_t most = std::max(zeroLow, zeroHigh);
    const std::size_t least = std::min(zeroLow, zeroHigh);
    return most >= std::min<std::size_t>(pairs, 4) && most > 0 && most * 8 >= pairs &&
           least * 8 <= most;
}

// The offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t firstNonUtf8(std::string_view bytes) {
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* bad = u8_check(begin, bytes.size());
    return bad == nullptr ? std::string_view::npos : static_cast<std::size_t>(bad - begin);
}

Finding notUtf8(std::string_view bytes, std::size_t offset) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(bytes[offset]);
    const std::string shown = {'0', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    return {Severity::kError,
            kFileNotUtf8,
            {{"Line", lineNumberAt(bytes, offset)},
             {"Why", "byte " + shown +
                         " is not UTF-8: the file was saved as ANSI or another "
                         "code page"},
             {"Write", std::string(kSaveAsUtf8)}}};
}

// Splits `bytes` into lines without their line breaks (LF or CR LF).
std::vector<std::string_view> linesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    }
    return lines;
}

// The first line whose indentation holds a tab, or 0.
std::size_t firstTabIndentedLine(const std::vector<std::string_view>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t text = line.find_first_not_of(" \t");
        if (text != std::string_view::npos && line[text] != '#' &&
            line.substr(0, text).find('\t') != std::string_view::npos) {
            return i + 1;
        }
    }
    return 0;
}

void findEncodingProblems(std::string_view bytes, std::vector<Finding>& out) {
    if (hasByteOrderMark(bytes)) {
        return;  // UTF-16 with its mark reads fine
    }
    if (looksLikeUtf16(bytes)) {
        out.push_back({Severity::kError,
                       kFileUtf16,
                       {{"Line", std::string("1")},
                        {"Why", std::string("kolvo reads UTF-8, or UTF-16 that starts with a "
                                            "byte-order mark")},
                        {"Write", std::string(kSaveAsUtf8)}}});
        return;
    }
    if (const std::size_t bad = firstNonUtf8(bytes); bad != std::string_view::npos) {
        out.push_back(notUtf8(bytes, bad));
        return;
    }
    if (const std::size_t line = firstTabIndentedLine(linesOf(bytes)); line != 0) {
        out.push_back({Severity::kError,
                       kTabIndent,
                       {{"Line", std::to_string(line)},
                        {"Why", std::string("YAML indents with spaces only")},
                        {"Write", "spaces in place of the tabs at the start of line " +
                                      std::to_string(line)}}});
    }
}

std::string doubleQuoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// "  password: horn #1" -> the value as written after the blank, "horn #1";
// nothing when `line` is not `key` with a plain (unquoted) value.
std::optional<std::string_view> plainValueOf(std::string_view line, std::string_view key) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == 0 || start == std::string_view::npos || !line.substr(start).starts_with(key)) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(start + key.size());
    const std::size_t colon = rest.find_first_not_of(' ');
    if (colon == std::string_view::npos || rest[colon] != ':' || rest.size() == colon + 1 ||
        !isBlank(rest[colon + 1])) {
        return std::nullopt;
    }
    rest = trimBlanks(rest.substr(colon + 1));
    if (rest.empty() || rest.front() == '"' || rest.front() == '\'') {
        return std::nullopt;
    }
    return rest;
}

// Where YAML starts a comment in a plain value: "#" first, or after a blank.
std::size_t commentStart(std::string_view value) {
    if (value.starts_with('#')) {
        return 0;
    }
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '#' && isBlank(value[i - 1])) {
            return i;
        }
    }
    return std::string_view::npos;
}

// A comment right after " #" ("#1", "#horn1") is most likely part of the value;
// one written "# note" is taken for a comment, unless nothing stands before it.
bool cutsTheValue(std::string_view value, std::size_t hash) {
    const bool wordAfter = hash + 1 < value.size() && !isBlank(value[hash + 1]);
    return hash == 0 || wordAfter;
}

// What to write for an address cut where a password may have stood: nothing
// of it before the "@" after its "//" is quoted back.
std::string cutAddressAdvice(std::string_view key, std::string_view written) {
    const std::size_t slashes = written.find("//");
    const std::size_t at = written.rfind('@');
    const std::size_t from = slashes == std::string_view::npos ? 0 : slashes + 2;
    if (at == std::string_view::npos || at < from) {
        return std::string(key) + ": \"...\" with the whole address in the quotes";
    }
    return std::string(key) + ": " +
           doubleQuoted(std::string(written.substr(0, from)) + "***" +
                        std::string(written.substr(at))) +
           " with the user name, a colon and the whole password in place of ***";
}

// `cutAddress`: the value of url, held to hide a password (config::CutAddresses).
Finding cutAtComment(const HornKey& key, std::size_t line, std::string_view written,
                     bool cutAddress) {
    Finding finding{Severity::kError,
                    std::string(key.label) + " is cut at a comment",
                    {{"Line", std::to_string(line)},
                     {"Why", std::string("YAML reads \" #\" or a leading # as the start of a "
                                         "comment: quote the value")}}};
    if (key.secret) {
        finding.arguments.push_back(
            {"Write", std::string(key.key) + ": \"...\" with the whole password in the quotes"});
    } else if (cutAddress) {
        finding.arguments.push_back({"Write", visibleControls(cutAddressAdvice(key.key, written))});
    } else if (key.key == std::string_view(kHornUrl) &&
               addressWithoutPassword(written) != written) {
        // What may be a password is never quoted back, not even in advice.
        finding.arguments.push_back(
            {"Write", std::string(key.key) + ": " +
                          visibleControls(doubleQuoted(addressWithoutPassword(written))) +
                          " with the whole password in place of ***"});
    } else {
        finding.arguments.push_back(
            {"Write", std::string(key.key) + ": " + visibleControls(doubleQuoted(written))});
    }
    return finding;
}

// The lines of a horn's settings found so far: under the top-level key horn,
// or in one entry of horns.
struct HornSection {
    bool open = false;      // the line is under horn or horns
    bool list = false;      // under horns
    std::size_t entry = 0;  // the entry of horns the line is in, from 1; 0 before the first
};

// "  - url: x" is the first line of an entry: the dash stands where a blank
// would, and the key after it is read like the ones on the entry's next lines.
std::string_view entryLine(std::string_view line, HornSection& section, std::string& buffer) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos || line[start] != '-' ||
        (start + 1 < line.size() && !isBlank(line[start + 1]))) {
        return line;
    }
    ++section.entry;
    buffer.assign(line);
    buffer[start] = ' ';
    return buffer;
}

// The horn whose settings the line is in: the one under horn, or the entry.
const HornTarget* hornOfSection(const HornSection& section, const std::vector<HornTarget>& horns) {
    for (const HornTarget& horn : horns) {
        if (horn.position == (section.list ? section.entry : 0)) {
            return &horn;
        }
    }
    return nullptr;
}

// Lines of the horn settings (under the top-level key horn, or in an entry of
// horns) whose plain value YAML cut at a comment; the decoded value confirms
// the line is the one that counted.
void findCutValues(std::string_view bytes, const config& conf, std::vector<Finding>& out) {
    const std::vector<std::string_view> lines = linesOf(bytes);
    const std::vector<HornTarget> horns = writtenHorns(conf);
    HornSection section;
    std::string buffer;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // An entry of horns may stand in the first column, under its key.
        const bool entryInFirstColumn = section.list && line.starts_with('-');
        if (!line.empty() && line.front() != ' ' && line.front() != '#' && !entryInFirstColumn) {
            section = HornSection{line.starts_with("horn:"), line.starts_with("horns:"), 0};
            section.open = section.open || section.list;
            continue;
        }
        if (!section.open) {
            continue;
        }
        if (section.list) {
            line = entryLine(line, section, buffer);
        }
        const HornTarget* horn = hornOfSection(section, horns);
        if (horn == nullptr) {
            continue;
        }
        for (const HornKey& key : kHornKeys) {
            const auto value = plainValueOf(line, key.key);
            const std::size_t hash = value ? commentStart(*value) : std::string_view::npos;
            if (hash == std::string_view::npos ||
                horn->setting(key.key) != trimBlanks(value->substr(0, hash))) {
                continue;
            }
            const bool cutAddress = key.key == std::string_view(kHornUrl) && horn->addressCut;
            if (!cutsTheValue(*value, hash) && !cutAddress) {
                continue;
            }
            out.push_back(cutAtComment(key, i + 1, *value, cutAddress));
            nameHorn(*horn, out, out.size() - 1);
        }
    }
}

}  // namespace

std::optional<Finding> lockFinding(const std::string& path) {
    const Result<FileIdentity> identity = fileIdentityOf(fs::u8path(path));
    if (identity) {
        return std::nullopt;
    }
    return Finding{Severity::kError, kNoLock, {{"Why", identity.error().text}}};
}

std::vector<Finding> findFileProblems(const std::string& path, const config& conf,
                                      std::string_view bytes, bool clean, ReadFault fault) {
    std::vector<Finding> findings;
    switch (fault) {
        case ReadFault::kMissing:
            findings.push_back(notFound(path));
            return findings;
        case ReadFault::kDanglingLink:
            findings.push_back(danglingLink(path));
            return findings;
        case ReadFault::kNotAFile:
            findings.push_back(notAFile(path));
            return findings;
        case ReadFault::kTooLarge:
            findings.push_back(tooLarge(path));
            return findings;
        case ReadFault::kNone:
        case ReadFault::kDenied:
        case ReadFault::kOther:
            break;
    }
    if (!clean) {
        findEncodingProblems(bytes, findings);
    }
    findCutValues(bytes, conf, findings);
    return findings;
}

}  // namespace kolvo

/*
 * Turns the command line into CheckOptions in one pass from left to right, and holds the help
 * text. The first argument that does not fit ends the pass with a usage error, and the options
 * read so far are dropped. An option's value may be the following argument, in which case the loop
 * index moves past it; what is neither an option nor such a value is taken as the file.
 */
#include "check/options.hpp"

#include <charconv>
#include <optional>

#include "common/ascii.hpp"
#include "common/quote.hpp"

namespace kolvo {
namespace {

Error usageError(const std::string& text) {
    return Error{std::string(kCheckProgram) + ": " + text};
}

// Accepts plain decimal digits up to and including kMostPlanCount.
std::optional<std::size_t> planCount(std::string_view text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    // from_chars skips no blanks and takes no plus sign, and for an unsigned type no minus either.
    // It stops at the first character that does not fit, so "10x" is caught by stop != end, and a
    // number too large for size_t by fault.
    if (text.empty() || fault != std::errc() || stop != end || value > kMostPlanCount) {
        return std::nullopt;
    }
    return value;
}

// Whether the argument after --try is a horn's name rather than an option or the file.
bool isHornName(std::string_view argument) {
    // Lower case is used for the comparison only, so that "Config.YAML" after --try is still seen
    // as the file. A name that starts with a dash is not recognised here and has to be given as
    // --try=NAME.
    const std::string lowered = asciiLowerCase(argument);
    return !argument.empty() && !argument.starts_with('-') && !lowered.ends_with(".yaml") &&
           !lowered.ends_with(".yml");
}

}  // namespace

Result<CheckOptions> parseCheckOptions(const std::vector<std::string>& arguments) {
    CheckOptions options;
    // A flag of its own, because an empty argument also counts as the file and options.file could
    // not show that one was given.
    bool haveFile = false;
    bool optionsEnded = false;
    const std::string badCount =
        "--next takes a whole number from 0 to " + std::to_string(kMostPlanCount) + ", not ";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is too short to be an option and is taken as the file.
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            if (argument == "--") {
                // From here on each argument is taken as a file, which allows a file name that
                // starts with a dash.
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // The pass goes on after --help, so a wrong argument later on still gives a usage
                // error.
                options.help = true;
            } else if (argument == "--try" || argument.starts_with("--try=")) {
                std::string name;
                if (argument != "--try") {
                    // 6 is the length of "--try=".
                    name = argument.substr(6);
                    if (name.empty()) {
                        return usageError("--try= needs the name of a horn");
                    }
                } else if (i + 1 < arguments.size() && arguments[i + 1].empty()) {
                    // No file is named "" either: the empty name was meant for --try.
                    return usageError("--try needs the name of a horn, not an empty one");
                } else if (i + 1 < arguments.size() && isHornName(arguments[i + 1])) {
                    // The increment consumes the name. In "--try north config.yaml" north is the
                    // name and the file is read in the next round; in "--try config.yaml" the name
                    // stays empty and nothing is consumed.
                    name = arguments[++i];
                }
                // Repeating --try is fine as long as the names agree: "--try north --try" keeps
                // north, while "--try north --try south" is refused.
                if (!name.empty() && !options.tryName.empty() && name != options.tryName) {
                    return usageError("--try takes one horn's name, not also " + quoted(name));
                }
                options.tryHorn = true;
                options.tryName = name.empty() ? options.tryName : name;
            } else if (argument == "--next" || argument.starts_with("--next=")) {
                std::string value;
                if (argument == "--next") {
                    if (i + 1 == arguments.size()) {
                        return usageError("--next needs a number");
                    }
                    // The next argument is taken whatever it looks like, so "--next --try" fails
                    // with "--try" as a bad number and does not start a try.
                    value = arguments[++i];
                } else {
                    // 7 is the length of "--next=". With nothing after it the value is empty,
                    // which planCount refuses.
                    value = argument.substr(7);
                }
                const auto count = planCount(value);
                if (!count) {
                    return usageError(badCount + quoted(value));
                }
                // When --next is given more than once, the last number counts.
                options.next = *count;
            } else {
                return usageError("unknown option " + quoted(argument));
            }
            continue;
        }
        if (haveFile) {
            return usageError("one file at most, not also " + quoted(argument));
        }
        options.file = argument;
        haveFile = true;
    }
    return options;
}

// The range and the default of --next are plain text in here. A change to kMostPlanCount reaches
// the error message in parseCheckOptions by itself, but this text has to be edited by hand.
std::string checkUsage() {
    return R"(Usage: kolvo-check [--try [NAME]] [--next N] [FILE]

Checks a Kolvo configuration file the way kolvo reads it, before the first
horn is due: shows what was loaded, every entry that keeps a horn from
sounding (with the fix where one is clear), and when the horn sounds next.
FILE defaults to config.yaml in the working directory, where kolvo reads it.

Options:
  --try       also sound the horn once, now: sends one horn request exactly
              as kolvo does (proxies, TLS, redirects, Digest) and explains a
              failure; with a list under horns, one request to each horn, all
              at once. THE HORN SOUNDS.
  --try NAME  the same for the horn of that name under horns alone ("horn 3"
              for an unnamed third entry; also --try=NAME; a FILE ending in
              .yaml or .yml is never a NAME)
  --next N    how many of the next horn times to list (default 10, 0 to 1000)
  -h, --help  show this help and exit

Exit status:
  0  the file loaded cleanly, nothing keeps a horn from sounding and, with
     --try, every horn tried answered 200
  1  an entry keeps a horn from sounding, or --try failed
  2  the file could not be read or decoded, or the command line is wrong
     (a NAME that no horn has among them)

Everything goes to standard output; nothing is written to disk.
)";
}

std::string checkUsageHint() {
    return "Try \"kolvo-check --help\" for more information.\n";
}

}  // namespace kolvo

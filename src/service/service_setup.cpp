/*
 * Turns the arguments of kolvo-service into a request, and turns what a command met on its way
 * into the text an administrator reads, without calling Windows itself. parseServiceRequest gives
 * a request or the ground for refusing it, which argumentFailureMessage words. The folder checks
 * give a SetupError, which failureMessage words for the command and instance at hand. causeInLog
 * and lockHolderInLog both read kolvo.log text through lastErrorEntry, so they judge the same
 * entry. No state is kept between calls; callers pass in file lookups, log text and service
 * reports.
 */
#include "service/service_setup.hpp"

#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

#include "common/ascii.hpp"
#include "common/quote.hpp"
#include "common/service_identity.hpp"
#include "config/config.hpp"

namespace kolvo {
namespace {

// Gives the verb form that failureMessage puts before "the service needs an administrator".
// kStatus leaves the switch so that the function still returns a word for a value outside the
// enum.
std::string_view doing(ServiceCommand command) {
    switch (command) {
        case ServiceCommand::kInstall:
            return "installing";
        case ServiceCommand::kUninstall:
            return "removing";
        case ServiceCommand::kStart:
            return "starting";
        case ServiceCommand::kStop:
            return "stopping";
        case ServiceCommand::kStatus:
            break;
    }
    return "reading";
}

// Adds plain quotation marks with no escaping, unlike quoted(). That suits names that passed
// instanceNameFault, which hold no quotation mark.
std::string quotedDisplayName(std::string_view instance) {
    return "\"" + serviceDisplayNameOf(instance) + "\"";
}

// A command to run, naming the instance when there is one.
std::string commandFor(std::string_view word, std::string_view instance) {
    std::string command = "kolvo-service " + std::string(word);
    // An empty instance means the service of this folder, so no name follows: "kolvo-service
    // uninstall" against "kolvo-service uninstall yard".
    if (!instance.empty()) {
        command += " " + std::string(instance);
    }
    return command;
}

// A detail closed as a sentence: the system's messages bring their own full stop.
std::string closed(const std::string& detail) {
    // "Access is denied." stays as it is, "it ended with exit code 1" gains a full stop, and an
    // empty detail becomes a lone ".". The empty test must come first, since back() on an empty
    // string is undefined.
    return !detail.empty() && detail.back() == '.' ? detail : detail + ".";
}

// Words the recovery actions for statusText. Two restarts of 10000 ms with a reset of 86400 s read
// "restart after 10 s, restart after 10 s; failure count reset after 86400 s".
std::string recoveryText(const ServiceReport& report) {
    // Tested before the empty list, because a failed read may leave the list empty too and would
    // then be shown as "none".
    if (!report.recoveryError.empty()) {
        return "cannot be read (" + report.recoveryError + ")";
    }
    if (report.recovery.empty()) {
        return "none";
    }
    std::string text;
    for (const RecoveryAction& action : report.recovery) {
        if (!text.empty()) {
            text += ", ";
        }
        // The integer division drops parts of a second: 10000 ms reads "10 s", 1500 ms reads "1
        // s".
        text += action.restart
                    ? "restart after " + std::to_string(action.delayMilliseconds / 1000) + " s"
                    : "no action";
    }
    return text + "; failure count reset after " + std::to_string(report.resetSeconds) + " s";
}

}  // namespace

std::optional<ServiceCommand> parseServiceCommand(const std::vector<std::string>& arguments) {
    // The size test also makes the front() below valid.
    if (arguments.size() != 1) {
        return std::nullopt;
    }
    // Only the copy used for the comparison is lowered, so "Install" and "INSTALL" match as well.
    const std::string word = asciiLowerCase(arguments.front());
    if (word == "install") {
        return ServiceCommand::kInstall;
    }
    if (word == "uninstall") {
        return ServiceCommand::kUninstall;
    }
    if (word == "start") {
        return ServiceCommand::kStart;
    }
    if (word == "stop") {
        return ServiceCommand::kStop;
    }
    if (word == "status") {
        return ServiceCommand::kStatus;
    }
    return std::nullopt;
}

// Settles the form by the number of arguments once the command is known, and checks the instance's
// name last, so a wrong count shows the usage even when the name is bad too.
std::variant<ServiceRequest, ServiceArgumentError> parseServiceRequest(
    const std::vector<std::string>& arguments) {
    // Guards front() below; three arguments are the longest form, install NAME FOLDER.
    if (arguments.empty() || arguments.size() > 3) {
        return ServiceArgumentError{};
    }
    // The first word is wrapped in a list of its own because parseServiceCommand refuses a list of
    // any other length than one.
    const std::optional<ServiceCommand> command = parseServiceCommand({arguments.front()});
    if (!command) {
        return ServiceArgumentError{};
    }
    const bool install = *command == ServiceCommand::kInstall;
    // A command alone is complete for every command, install included; the empty instance stands
    // for the service of this folder.
    if (arguments.size() == 1) {
        return ServiceRequest{*command, {}, {}};
    }
    // "install yard" has 2 arguments where 3 are needed and "status yard D:\Yard" has 3 where 2
    // are needed; both end in the usage. Past this line arguments[1] exists, and arguments[2] does
    // for install.
    if (arguments.size() != (install ? 3u : 2u)) {
        return ServiceArgumentError{};
    }
    const std::string& name = arguments[1];
    if (const InstanceNameFault fault = instanceNameFault(name);
        fault != InstanceNameFault::kNone) {
        // The refused name travels with the fault so that argumentFailureMessage can show it.
        return ServiceArgumentError{fault, name};
    }
    // The folder is passed on as typed; nothing here makes it absolute or looks whether it exists.
    return ServiceRequest{*command, name, install ? arguments[2] : std::string()};
}

// The text has no final line end. Its limit of 32 is written out, while argumentFailureMessage
// takes the figure from kInstanceNameMaxLength, so a change of that constant needs an edit here as
// well.
std::string serviceUsage() {
    return "Usage: kolvo-service install|uninstall|start|stop|status\n"
           "       kolvo-service install NAME FOLDER\n"
           "       kolvo-service uninstall|start|stop|status NAME\n"
           "\n"
           "  install    registers kolvo.exe of this folder as the Windows service \"Kolvo "
           "System\"\n"
           "             (started at boot, restarted after a failure) and starts it\n"
           "  uninstall  stops the service and removes it and its event log source\n"
           "  start      starts the service\n"
           "  stop       stops the service (the horn request under way is finished first)\n"
           "  status     shows the service's state, program and recovery actions\n"
           "\n"
           "With NAME, each acts on the instance NAME instead: the service kolvo-NAME\n"
           "(\"Kolvo System (NAME)\"), which runs kolvo.exe of this folder in FOLDER, on the\n"
           "timetable in FOLDER\\config.yaml, its log FOLDER\\kolvo.log. NAME is 1 to 32\n"
           "letters, digits, \"-\" and \"_\". Several instances run side by side.\n"
           "\n"
           "install, uninstall, start and stop need a command prompt opened with \"Run as\n"
           "administrator\". The service's log is kolvo.log beside kolvo.exe.";
}

std::string argumentFailureMessage(const ServiceArgumentError& error) {
    // kNone does not mean success here: it says that no form fitted, so there is no name to
    // complain about.
    if (error.nameFault == InstanceNameFault::kNone) {
        return serviceUsage();
    }
    return "kolvo-service: " + quoted(error.name) + " cannot name an instance: use 1 to " +
           std::to_string(kInstanceNameMaxLength) +
           " letters (a-z, A-Z), digits, \"-\" and \"_\", beginning with a letter or a digit.";
}

// Codes without a case of their own become kSystem, for which failureMessage prints the detail
// alone; that detail must therefore carry the step and the system's message.
SetupFailure failureOfSystemError(std::uint32_t code) {
    switch (code) {
        case 5:  // ERROR_ACCESS_DENIED
            return SetupFailure::kNotAdministrator;
        case 1073:  // ERROR_SERVICE_EXISTS
        // Windows reports this one when the name is already in use as a service name or as a
        // display name, so it too counts as installed.
        case 1078:  // ERROR_DUPLICATE_SERVICE_NAME
            return SetupFailure::kAlreadyInstalled;
        case 1072:  // ERROR_SERVICE_MARKED_FOR_DELETE
            return SetupFailure::kMarkedForDeletion;
        case 1060:  // ERROR_SERVICE_DOES_NOT_EXIST
            return SetupFailure::kNotInstalled;
        default:
            return SetupFailure::kSystem;
    }
}

std::optional<SetupError> checkServiceFolder(std::string_view folder,
                                             const std::function<bool(std::string_view)>& has) {
    // Checked first, so a folder that lacks both files is reported for the missing program.
    if (!has(kProgramFileName)) {
        return SetupError{SetupFailure::kProgramMissing, std::string(folder)};
    }
    if (!has(kConfigFileName)) {
        return SetupError{SetupFailure::kConfigMissing, std::string(folder)};
    }
    return std::nullopt;
}

std::optional<SetupError> checkInstanceFolders(
    std::string_view programFolder, std::string_view folder,
    const std::function<bool(std::string_view, std::string_view)>& has) {
    // Looks at both folders before has() is called at all. A single "%" anywhere in the path is
    // enough, so "D:\100%" is refused as well as "D:\%TEMP%". If both folders contain one, the
    // program's folder is the one reported.
    for (std::string_view named : {programFolder, folder}) {
        if (named.find('%') != std::string_view::npos) {
            return SetupError{SetupFailure::kFolderExpands, std::string(named)};
        }
    }
    if (!has(programFolder, kProgramFileName)) {
        return SetupError{SetupFailure::kProgramMissing, std::string(programFolder)};
    }
    if (!has(folder, kConfigFileName)) {
        return SetupError{SetupFailure::kConfigMissing, std::string(folder)};
    }
    return std::nullopt;
}

// The command changes the wording for kNotAdministrator and kFolderTaken alone; the other texts
// depend on the kind, the detail and the instance.
std::string failureMessage(ServiceCommand command, const SetupError& error,
                           std::string_view instance) {
    const std::string lead = "kolvo-service: ";
    switch (error.kind) {
        case SetupFailure::kNotAdministrator:
            return lead + std::string(doing(command)) +
                   " the service needs an administrator: open the command prompt with \"Run "
                   "as administrator\" and run the command again.";
        case SetupFailure::kAlreadyInstalled:
            // The detail is put into the middle of the sentence, so it must be the bare program,
            // without a closing full stop.
            return lead + "the service " + quotedDisplayName(instance) +
                   " is already installed, running " + error.detail +
                   ". To install it from this folder, run \"" + commandFor("uninstall", instance) +
                   "\" first.";
        case SetupFailure::kMarkedForDeletion:
            return lead + "the service " + quotedDisplayName(instance) +
                   " is being removed but a program still holds it open: close the Services "
                   "window (services.msc) and run the command again.";
        case SetupFailure::kNotInstalled:
            return lead + "the service " + quotedDisplayName(instance) + " is not installed.";
        case SetupFailure::kProgramMissing:
            // An instance's config.yaml is in its own folder, not beside the program.
            return lead + "there is no kolvo.exe in " + error.detail +
                   (instance.empty()
                        ? ": keep kolvo-service.exe in the folder that holds kolvo.exe and "
                          "config.yaml."
                        : ": keep kolvo-service.exe in the folder that holds kolvo.exe.");
        case SetupFailure::kConfigMissing:
            return lead + "there is no config.yaml in " + error.detail +
                   ": copy config.example.yaml to config.yaml there and fill it in first.";
        case SetupFailure::kFolderExpands:
            return lead + "the service cannot run from " + error.detail +
                   ": Windows would read the \"%\" in its name as the start of a variable. Use a "
                   "folder without \"%\" in its name.";
        case SetupFailure::kFolderTaken:
            // After install the sentence names the service that was not kept and asks for another
            // folder; for other commands the service exists, so stopping the holder is the advice.
            return lead +
                   (command == ServiceCommand::kInstall
                        ? "the service " + quotedDisplayName(instance) + " was not installed: "
                        : std::string("the service did not start: ")) +
                   "its folder is taken by the service " + error.detail +
                   ", and a folder runs one Kolvo only. " +
                   (command == ServiceCommand::kInstall ? "Give it a folder of its own."
                                                        : "Stop that service first.");
        case SetupFailure::kDidNotStart:
            // A service that ended before it could write its log left nothing in kolvo.log, so the
            // reader is sent to the event log, under the source of this instance.
            if (error.beforeLog) {
                return lead + "the service did not start: " + closed(error.detail) +
                       " Its events: Event Viewer, Application log, source " +
                       quoted(eventSourceOf(instance)) + ".";
            }
            return lead + "the service did not start: " + closed(error.detail) +
                   (instance.empty() ? " Its log: kolvo.log beside kolvo.exe."
                                     : " Its log: kolvo.log in the instance's folder.");
        case SetupFailure::kDidNotStop:
            return lead + "the service did not stop: " + error.detail + ".";
        case SetupFailure::kSystem:
            break;
    }
    // Reached for kSystem and for a value outside the enum; the detail is printed unchanged, with
    // no full stop added.
    return lead + error.detail;
}

namespace {

// Used for its length alone, 26 characters: 19 for date and time, a space, "ERROR" and a space.
// The zeros are never compared with a log line, but the length must match what isErrorStart looks
// for.
constexpr std::string_view kStampedError = "0000-00-00 00:00:00 ERROR ";
// Compared as the beginning of an entry's message, and printed by causeInLog as well. It must
// agree to the letter with what is written to kolvo.log, or the refusal is treated as an ordinary
// error and no holder is found.
constexpr std::string_view kLockRefusal = "Kolvo is already running in this folder";
// Written after the entry that pushed the log past its limit, and never the
// reason a start ended: that entry is.
constexpr std::string_view kRenameTrouble = "Cannot rename the log file";

// Recognises the stamp by its separators at fixed positions and does not look at the digits. The
// length test comes first, so that the highest index read, 19, exists.
bool isEntryStart(std::string_view line) {
    return line.size() > 20 && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
           line[13] == ':' && line[16] == ':' && line[19] == ' ';
}

bool isErrorStart(std::string_view line) {
    // Asking for more than 26 characters means an entry has at least one character of message, so
    // the head taken in lastErrorEntry is never empty.
    return isEntryStart(line) && line.size() > kStampedError.size() &&
           line.substr(20, 6) == "ERROR ";
}

// Splits without copying: the views point into `text`, which must outlive them. "a\r\n\r\nb\n"
// gives "a", "" and "b"; blank lines are kept, and a final line end adds no empty line.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // On a last line without a line end this is npos, and substr then takes all that is left.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // Adding 1 to npos would wrap to 0 and return the same text for ever, hence the separate
        // case that empties it and ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

// A detail line's text without its indent and tree sign ("├ ", "└ "); a line
// that continues the value before it ("│   ...") is marked so.
struct DetailLine {
    std::string_view text;
    bool continued = false;
};

// Takes off the indent, then at most one tree sign, then the spaces after it. "  ├ Port: 80" gives
// "Port: 80"; a line without a sign keeps its text and counts as a detail of its own.
DetailLine detailOf(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    line = first == std::string_view::npos ? std::string_view{} : line.substr(first);
    for (std::string_view sign : {"\u251C", "\u2514", "\u2502"}) {
        // substr shortens itself at the end of the line, so a line shorter than the sign compares
        // unequal instead of failing. A sign takes several bytes in UTF-8, hence size() and not 1.
        if (line.substr(0, sign.size()) == sign) {
            const bool continued = sign == "\u2502";
            line.remove_prefix(sign.size());
            const std::size_t text = line.find_first_not_of(' ');
            // A sign with nothing after it gives an empty text, which lastErrorEntry skips.
            return {text == std::string_view::npos ? std::string_view{} : line.substr(text),
                    continued};
        }
    }
    return {line, false};
}

// Gives the digits right after the first "Process ID: ": "Process ID: 4711)" gives "4711". They
// stay text because causeInLog prints them; lockHolderInLog converts and checks the range.
std::optional<std::string> processIdIn(std::string_view text) {
    constexpr std::string_view key = "Process ID: ";
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(at + key.size());
    // npos when the digits run to the end of the text; substr then takes the whole rest.
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::string_view number = rest.substr(0, digits);
    if (number.empty()) {
        return std::nullopt;
    }
    return std::string(number);
}

// The last ERROR entry written: its message and its details, each on one line.
struct ErrorEntry {
    // A view into the log text given to lastErrorEntry, valid only while that text lives. The
    // details own their text because continued lines are joined to them.
    std::string_view head;
    std::vector<std::string> details;
};

std::optional<ErrorEntry> lastErrorEntry(std::string_view written) {
    // The mark's three bytes would shift the stamp of the first line, and isEntryStart would miss
    // the separators at their fixed positions.
    if (written.substr(0, 3) == "\xEF\xBB\xBF") {
        written.remove_prefix(3);
    }
    const std::vector<std::string_view> lines = linesOf(written);
    // The number of lines serves as "none found", since no index reaches it.
    std::size_t last = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isErrorStart(lines[i]) &&
            lines[i].substr(kStampedError.size(), kRenameTrouble.size()) != kRenameTrouble) {
            // No early exit: each later match replaces the one before, so the last error remains.
            last = i;
        }
    }
    if (last == lines.size()) {
        return std::nullopt;
    }
    const std::string_view head = lines[last].substr(kStampedError.size());
    std::vector<std::string> details;
    // Ends at the next stamped line of whatever level, including a rename entry passed over above,
    // so another entry's details are never mixed in.
    for (std::size_t i = last + 1; i < lines.size() && !isEntryStart(lines[i]); ++i) {
        const DetailLine detail = detailOf(lines[i]);
        if (detail.text.empty()) {
            continue;
        }
        // Lines "├ Path: C:\a" and "│   b" become the one detail "Path: C:\a b". A continued line
        // with no detail before it starts one, since back() needs an element.
        if (detail.continued && !details.empty()) {
            details.back() += " " + std::string(detail.text);
        } else {
            details.emplace_back(detail.text);
        }
    }
    return ErrorEntry{head, std::move(details)};
}

// The process the folder lock's refusal names; "" when the entry is another
// or names none.
std::string lockHolderOf(const ErrorEntry& entry) {
    if (entry.head.substr(0, kLockRefusal.size()) != kLockRefusal) {
        return {};
    }
    std::string whole(entry.head);
    for (const std::string& detail : entry.details) {
        // Head and details are joined into one text, so the process is found whether it stands in
        // the message or in a detail line.
        whole += " " + detail;
    }
    return processIdIn(whole).value_or("");
}

}  // namespace

// Puts an ordinary entry together as head and details: "Cannot open port" with "Port: 80" and
// "Code: 5" reads "Cannot open port (Port: 80; Code: 5)". The result has no full stop;
// failureMessage adds it through closed().
std::optional<std::string> causeInLog(std::string_view written) {
    const std::optional<ErrorEntry> entry = lastErrorEntry(written);
    if (!entry) {
        return std::nullopt;
    }
    if (entry->head.substr(0, kLockRefusal.size()) == kLockRefusal) {
        const std::string process = lockHolderOf(*entry);
        // The fixed text replaces the rest of the entry; without a process number the brackets are
        // left out.
        return std::string(kLockRefusal) + (process.empty() ? "" : " (process " + process + ")") +
               ": close it first";
    }
    std::string cause(entry->head);
    for (std::size_t i = 0; i < entry->details.size(); ++i) {
        cause += (i == 0 ? " (" : "; ") + entry->details[i];
    }
    // The bracket is opened by the first detail, so it is closed only when there was one.
    return entry->details.empty() ? cause : cause + ")";
}

std::optional<std::uint32_t> lockHolderInLog(std::string_view written) {
    const std::optional<ErrorEntry> entry = lastErrorEntry(written);
    const std::string process = entry ? lockHolderOf(*entry) : std::string();
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(process.data(), process.data() + process.size(), id);
    // Requires that the whole text was read as a number that fits 32 bits. 4294967295 is taken;
    // 4294967296 is out of range and gives nothing, so no wrong process is looked up.
    if (process.empty() || error != std::errc{} || end != process.data() + process.size()) {
        return std::nullopt;
    }
    return id;
}

std::string folderHolder(std::string_view displayName, std::string_view serviceName,
                         std::uint32_t processId) {
    return quoted(displayName) + " (" + std::string(serviceName) + ", process " +
           std::to_string(processId) + ")";
}

std::optional<std::string> causeOfExitCode(std::uint32_t code, std::string_view folder,
                                           std::string_view folderFault) {
    // The cast compares the constant in the unsigned type in which the service's exit code
    // arrives.
    if (code == static_cast<std::uint32_t>(kExitFolderNotEntered)) {
        return "its folder cannot be entered: " + std::string(folder) +
               (folderFault.empty() ? "" : ": " + std::string(folderFault));
    }
    if (code == static_cast<std::uint32_t>(kExitCommandLineNotUnderstood)) {
        return std::string(
            "its command line is not understood: install it again with "
            "kolvo-service");
    }
    return std::nullopt;
}

std::string installedMessage(std::string_view programFolder, std::string_view instance,
                             std::string_view folder) {
    // kolvo.log lies where the service works: the program's folder for the service of this folder,
    // the instance's own folder otherwise. `folder` is not used when `instance` is empty.
    const std::string logFolder(instance.empty() ? programFolder : folder);
    return "kolvo-service: installed the service " + quotedDisplayName(instance) + " (" +
           serviceNameOf(instance) + ") for " + std::string(programFolder) + "\\kolvo.exe" +
           (instance.empty() ? "" : ", working in " + std::string(folder)) +
           ". It runs now and at every start of Windows; its log is " + logFolder + "\\kolvo.log.";
}

std::string uninstalledMessage(std::string_view instance) {
    return "kolvo-service: removed the service " + quotedDisplayName(instance) +
           " and its event log source.";
}

std::string startedMessage(std::string_view instance) {
    return "kolvo-service: the service " + quotedDisplayName(instance) + " is running.";
}

std::string stoppedMessage(double seconds, std::string_view instance) {
    char figure[32];
    // One decimal place, so 2.34 s reads "2.3". The size passed keeps the text within the buffer;
    // a longer figure would be cut off.
    std::snprintf(figure, sizeof figure, "%.1f", seconds);
    return "kolvo-service: the service " + quotedDisplayName(instance) + " stopped (in " + figure +
           " s).";
}

std::string statusText(const ServiceReport& report, std::string_view instance) {
    std::string text =
        "Service: " + serviceNameOf(instance) + " (" + serviceDisplayNameOf(instance) + ")\n";
    text += "State: " + report.state;
    // 0 means that there is no process, so neither the number nor the note that it has ended is
    // shown.
    if (report.processId != 0) {
        text += ", process " + std::to_string(report.processId);
        if (report.processEnded) {
            text += " (that process has ended)";
        }
    }
    text += "\nProgram: " + report.program;
    text += "\nStart: " + report.startType;
    text += "\nOn failure: " + recoveryText(report);
    text += "\nEvent source: ";
    // Tests whether the optional holds a value, not whether its text is empty: a registered source
    // with an empty file name is still shown as registered.
    text += report.eventMessageFile
                ? "\"" + eventSourceOf(instance) + "\", messages from " + *report.eventMessageFile
                : std::string("not registered");
    return text;
}

}  // namespace kolvo

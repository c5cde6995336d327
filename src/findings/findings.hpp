// Findings: what in a configuration keeps the horn from sounding when the user
// expects it, one log line each. Every topic has a module of its own
// (findings_*.cpp); collectFindings runs them all in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "findings/entry_advice.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/horn_list.hpp"
#include "schedule/local_zone.hpp"
#include "schedule/plan.hpp"

namespace kolvo {

enum class Severity {
    kNotice,  // worth knowing; the horn still sounds as configured
    kError,   // a horn that the file seems to ask for will not sound
};

struct Finding {
    Severity severity = Severity::kError;
    std::string message;
    std::vector<LogArgument> arguments;
};

// What the checks look at.
struct CheckContext {
    const config& conf;
    // The top-level keys as written in the file, in file order (merged ones included).
    std::vector<std::string> topLevelKeys;
    const LocalZone& zone;
    std::int64_t now = 0;  // seconds since 1970-01-01 UTC
    // The horn times of each date, as the schedule reads them: holidays and
    // special days counted.
    const HornDays& days;
};

// One topic's checks: appends what it finds.
using FindingCheck = void (*)(const CheckContext& context, std::vector<Finding>& out);

// Keys that are not read: top-level keys, keys under horn and in each entry of
// horns (those of a horn with a label carry "Horn").
void findKeyProblems(const CheckContext& context, std::vector<Finding>& out);
// Texts of the findings about the list of horns (each with Why and Write;
// the long list's with "Horns", its number of entries, first).
inline constexpr const char* kBothHornKeys = "Both horn and horns are written";
inline constexpr const char* kEmptyHornList = "Horns list is empty";
inline constexpr const char* kLongHornList = "Horns list is too long";

// What keeps the list under horns from being taken (the texts above); then
// each horn's address and credentials, every horn the file writes, each
// finding with the argument "Horn" where the horn has a label ("Why" says
// "under horn" or "in its entry of horns"); then each name that two or more
// entries share ("Horn name listed 2 times: \"hall\"", a notice).
void findHornProblems(const CheckContext& context, std::vector<Finding>& out);
// Adds the argument "Horn" with the label of `horn`, when it has one, to each
// finding of `out` from `from` on: the same label its request lines carry.
void nameHorn(const HornTarget& horn, std::vector<Finding>& out, std::size_t from);
// Why no horn request can be sent to the address of `horn` ("the horn address
// is empty", "... does not parse", "... is not http or https", "... names no
// host"); empty when one can. Nothing after the "//" of a cut address shows.
std::string addressFault(const HornTarget& horn);
// Entries of times and days that never match, and repeated entries.
void findTimetableProblems(const CheckContext& context, std::vector<Finding>& out);
// Daylight-saving hours in the next twelve months; a week without a horn.
void findCalendarProblems(const CheckContext& context, std::vector<Finding>& out);
// Entries of holidays that do not count or change nothing.
void findHolidayProblems(const CheckContext& context, std::vector<Finding>& out);
// Entries of special that cannot be used, are past, overlap or repeat `times`.
void findSpecialDayProblems(const CheckContext& context, std::vector<Finding>& out);

// One error finding for each entry that `advise` finds fault with: `message`
// and the entry in double quotes, with its Why and, when one is clear, Write.
void findFaultyEntries(const std::vector<std::string>& entries,
                       std::optional<EntryAdvice> (*advise)(std::string_view),
                       const std::string& message, std::vector<Finding>& out);

// Every check above, in that order.
std::vector<Finding> collectFindings(const CheckContext& context);

// Writes a finding: an error line for an error, an information line for a notice.
void logFinding(const ConsoleLogger& log, const Finding& finding);

bool hasErrors(const std::vector<Finding>& findings);

}  // namespace kolvo

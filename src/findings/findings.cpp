/*
 * Runs the topic checks over one shared list, then masks passwords in what they appended, so the
 * list collectFindings returns has already been through the mask. Separately, findFaultyEntries
 * turns a per-entry advice function into error findings. Logging and the error test go by a
 * finding's severity alone.
 */
#include "findings/findings.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "common/quote.hpp"
#include "schedule/password_mask.hpp"

namespace kolvo {
namespace {

// A new topic (another root key, say) adds its module here.
constexpr std::array<FindingCheck, 6> kChecks = {
    findKeyProblems,     findHornProblems,       findTimetableProblems,
    findHolidayProblems, findSpecialDayProblems, findCalendarProblems,
};

}  // namespace

// An entry for which `advise` returns nothing adds no finding. Order is kept and repeats are not
// merged: a faulty entry listed twice gives two findings.
void findFaultyEntries(const std::vector<std::string>& entries,
                       std::optional<EntryAdvice> (*advise)(std::string_view),
                       const std::string& message, std::vector<Finding>& out) {
    for (const std::string& entry : entries) {
        if (const auto advice = advise(entry)) {
            Finding finding{Severity::kError, message + quoted(entry), {{"Why", advice->why}}};
            if (advice->write) {
                finding.arguments.push_back({"Write", *advice->write});
            }
            out.push_back(std::move(finding));
        }
    }
}

std::vector<Finding> collectFindings(const CheckContext& context) {
    std::vector<Finding> findings;
    for (const FindingCheck check : kChecks) {
        // Checks append to the same list, so the order of kChecks is the order of the findings.
        check(context, findings);
    }
    // A value that is a password shows in no finding, whatever key it stands
    // under; nor does the fix written for it, which may spell most of it.
    const PasswordMask mask(context.conf);
    for (Finding& finding : findings) {
        // Compare before overwriting: a changed message is the only sign here that the entry it
        // quotes held a password.
        const std::string message = mask.text(finding.message);
        if (message != finding.message) {
            std::erase_if(finding.arguments,
                          [](const LogArgument& argument) { return argument.key == "Write"; });
        }
        finding.message = message;
        for (LogArgument& argument : finding.arguments) {
            argument = mask.argument(std::move(argument));
        }
    }
    return findings;
}

void logFinding(const ConsoleLogger& log, const Finding& finding) {
    if (finding.severity == Severity::kError) {
        log.error(finding.message, finding.arguments);
    } else {
        log.info(finding.message, finding.arguments);
    }
}

// False for an empty list and for one that holds only notices.
bool hasErrors(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::kError; });
}

}  // namespace kolvo

/*
 * Runs the check functions listed in kChecks one after another on the same context and gathers
 * what they append into one list, so the findings stand in table order. The helpers below read
 * only the severity: it picks the log level and decides whether the list counts as having errors.
 */
#include "check/findings.hpp"

#include <algorithm>
#include <array>

namespace kolvo {
namespace {

// A new topic (another root key, say) adds its module here.
constexpr std::array<FindingCheck, 4> kChecks = {
    findKeyProblems,
    findHornProblems,
    findTimetableProblems,
    findCalendarProblems,
};

}  // namespace

std::vector<Finding> collectFindings(const CheckContext& context) {
    std::vector<Finding> findings;
    for (const FindingCheck check : kChecks) {
        check(context, findings);
    }
    return findings;
}

void logFinding(const ConsoleLogger& log, const Finding& finding) {
    if (finding.severity == Severity::Error) {
        log.error(finding.message, finding.arguments);
    } else {
        log.info(finding.message, finding.arguments);
    }
}

bool hasErrors(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

}  // namespace kolvo

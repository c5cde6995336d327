// Findings as one line of text each, for comparing in tests.
#pragma once

#include <string>
#include <vector>

#include "findings/findings.hpp"

namespace kolvo::test {

// "ERROR message | Key: value | ..." (NOTICE for a notice), one line per finding.
inline std::string describe(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) {
        text += (f.severity == Severity::kError ? "ERROR " : "NOTICE ") + f.message;
        for (const LogArgument& a : f.arguments) {
            text += " | " + a.key + ": " + valueText(a.value);
        }
        text += "\n";
    }
    return text;
}

}  // namespace kolvo::test

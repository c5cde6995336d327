#include "app/startup/start_up_check.hpp"

#include <vector>

#include "findings/findings.hpp"

namespace kolvo {

HornOutlook hornOutlook(const LoadedFile& loaded, const LocalZone& zone, std::int64_t now) {
    return hornOutlook(loaded.conf, fileStateOf(loaded.file), zone, now);
}

void logStartUpCheck(const std::string& path, const LoadedFile& loaded, const LocalZone& zone,
                     std::int64_t now, const ConsoleLogger& log) {
    for (const Finding& finding : findingsOfFile(path, loaded.conf, loaded.file, zone, now)) {
        // Notices are for kolvo-check: they change nothing about what sounds.
        if (finding.severity == Severity::kError) {
            logFinding(log, finding);
        }
    }
    logNoHorn(hornOutlook(loaded, zone, now), log);
}

}  // namespace kolvo

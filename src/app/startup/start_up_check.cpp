#include "app/startup/start_up_check.hpp"

#include <memory>
#include <vector>

#include "findings/findings.hpp"
#include "schedule/horn_days.hpp"

namespace kolvo {

HornOutlook hornOutlook(const LoadedFile& loaded, const LocalZone& zone, std::int64_t now) {
    if (loaded.days) {
        return hornOutlook(loaded.conf, fileStateOf(loaded.file), zone, now, *loaded.days);
    }
    return hornOutlook(loaded.conf, fileStateOf(loaded.file), zone, now);
}

void logStartUpCheck(const std::string& path, const LoadedFile& loaded, const LocalZone& zone,
                     std::int64_t now, const ConsoleLogger& log) {
    // Indexed once for both (on a reload, already): a large file costs its dates once.
    const std::shared_ptr<const HornDays> days =
        loaded.days ? loaded.days : std::make_shared<const HornDays>(loaded.conf);
    for (const Finding& finding :
         findingsOfFile(path, loaded.conf, loaded.file, zone, now, *days)) {
        // Notices are for kolvo-check: they change nothing about what sounds.
        if (finding.severity == Severity::kError) {
            logFinding(log, finding);
        }
    }
    logNoHorn(hornOutlook(loaded.conf, fileStateOf(loaded.file), zone, now, *days), log);
}

}  // namespace kolvo

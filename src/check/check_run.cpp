#include "check/check_run.hpp"

#include <string>
#include <utility>

#include "check/try_horn.hpp"
#include "findings/document_keys.hpp"
#include "findings/file_findings.hpp"
#include "findings/findings.hpp"
#include "schedule/config_lines.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/plan.hpp"
#include "schedule/silent_dates.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

struct LoadedConfig {
    config conf;
    std::string bytes;  // the file's bytes, as far as they were read
    bool clean = true;  // read whole and decoded without an error
    bool empty = true;  // nothing at all was loaded
};

// Reads and decodes `path` exactly as the program reads config.yaml, and logs
// what the program logs: "yamlFile.Get", "Unmarshal", "Config loaded" and, for
// a `holidays` key, "Holiday ignored" and "Holidays loaded", for a `special`
// key "Special day ignored" and "Special days loaded".
LoadedConfig loadConfig(const std::string& path, const ConsoleLogger& log) {
    LoadedConfig loaded;
    config& conf = loaded.conf;
    ConfigFile file = conf.load(path);
    logConfigLoad(conf, file, log);
    loaded.bytes = std::move(file.bytes);
    loaded.clean = file.clean();
    loaded.empty = conf.Horn.empty() && conf.Times.empty() && conf.Days.empty() && !conf.Holidays &&
                   !conf.Special;
    return loaded;
}

}  // namespace

int runCheck(const CheckOptions& options, const CheckSetup& setup) {
    const ConsoleLogger log(setup.logger);
    const LoadedConfig loaded = loadConfig(options.file, log);
    // The file's own traps come first: they explain the error lines above.
    std::vector<Finding> findings =
        findFileProblems(options.file, loaded.conf, loaded.bytes, loaded.clean);
    for (const Finding& finding : findings) {
        logFinding(log, finding);
    }
    if (!loaded.clean && loaded.empty) {
        // Nothing more to check: the lines above say why.
        return kCheckUnusable;
    }
    const config& conf = loaded.conf;

    // Holidays silence their dates in the plan and in the findings that look ahead.
    const CheckContext context{conf, topLevelKeys(loaded.bytes), setup.zone, setup.now,
                               silentDatesOf(conf)};
    for (Finding& finding : collectFindings(context)) {
        logFinding(log, finding);
        findings.push_back(std::move(finding));
    }

    const Timetable table = timetableOf(conf);
    PlanRequest request;
    request.now = setup.now;
    request.count = options.next;
    // Holidays and special days: each date with the times the program gives it.
    const Plan plan = planHorns(HornDays(conf), setup.zone, request);
    logPlan(log, plan, setup.now);
    logWeekSummary(log, table, plan, setup.now);

    bool sounded = true;
    if (options.tryHorn) {
        const std::string timeOfDay = timeOfDayText(setup.zone.at(setup.now));
        sounded = tryHorn(conf, timeOfDay, log, setup.transport);
    }

    if (!loaded.clean) {
        return kCheckUnusable;
    }
    return hasErrors(findings) || !sounded ? kCheckFindings : kCheckClean;
}

}  // namespace kolvo

#include "check/check_run.hpp"

#include <string>
#include <utility>

#include "check/try_horn.hpp"
#include "findings/findings.hpp"
#include "findings/horn_verdict.hpp"
#include "schedule/clock_lines.hpp"
#include "schedule/config_lines.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/horn_list.hpp"
#include "schedule/plan.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

struct LoadedConfig {
    config conf;
    ConfigFile file;
};

// Reads and decodes `path` exactly as the program reads config.yaml, and logs
// what the program logs: "yamlFile.Get", "Unmarshal", "Config loaded" and, for
// a `holidays` key, "Holiday ignored" and "Holidays loaded", for a `special`
// key "Special day ignored" and "Special days loaded".
LoadedConfig loadConfig(const std::string& path, const ConsoleLogger& log) {
    LoadedConfig loaded;
    loaded.file = loaded.conf.load(path);
    logConfigLoad(loaded.conf, loaded.file, log);
    return loaded;
}

}  // namespace

int runCheck(const CheckOptions& options, const CheckSetup& setup) {
    const ConsoleLogger log(setup.logger);
    const LoadedConfig loaded = loadConfig(options.file, log);
    const config& conf = loaded.conf;
    // The file's own traps come first: they explain the error lines above.
    // Holidays and special days silence their dates in the findings that look ahead.
    const std::vector<Finding> findings =
        findingsOfFile(options.file, conf, loaded.file, setup.zone, setup.now);
    for (const Finding& finding : findings) {
        logFinding(log, finding);
    }
    if (!loaded.file.clean() && loadedNothing(conf)) {
        // Nothing more to check: the lines above say why.
        return kCheckUnusable;
    }
    // The plan is only as punctual as the clock it is read on.
    if (setup.clockSync) {
        logClockSync(setup.clockSync(), log);
    }
    const Timetable table = timetableOf(conf);
    PlanRequest request;
    request.now = setup.now;
    request.count = options.next;
    // Holidays and special days: each date with the times the program gives it.
    const Plan plan = planHorns(HornDays(conf), setup.zone, request);
    logPlan(log, plan, setup.now);
    logWeekSummary(log, table, plan, setup.now);
    // The verdict kolvo gives at start, from the same function.
    const HornOutlook outlook = hornOutlook(conf, fileStateOf(loaded.file), setup.zone, setup.now);
    logNoHorn(outlook, log, VerdictTeller::kCheck);

    bool sounded = true;
    if (options.tryHorn) {
        const std::string timeOfDay = timeOfDayText(setup.zone.at(setup.now));
        const std::int64_t now = setup.now;
        // One horn for now: the list's own --try comes with the list's findings.
        const std::vector<HornTarget> horns = hornsOf(conf);
        sounded = !horns.empty() && tryHorn(
                                        horns.front(), timeOfDay, log, setup.transport,
                                        setup.wallClock ? setup.wallClock : [now] { return now; });
    }

    if (!loaded.file.clean()) {
        return kCheckUnusable;
    }
    const bool canSound = !noHornCause(outlook).has_value();
    return hasErrors(findings) || !canSound || !sounded ? kCheckFindings : kCheckClean;
}

}  // namespace kolvo

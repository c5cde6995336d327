#include "check/check_run.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "check/try_horns.hpp"
#include "common/quote.hpp"
#include "console/standard_output.hpp"
#include "findings/file_findings.hpp"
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

// "a", "a" and "b", "a, b and c"
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? " and " : ", ";
        }
        text += quoted(names[i]);
    }
    return text;
}

// The command-line error for --try NAME when no horn of `horns` is called so
// (by its name, or an unnamed entry's "horn N"): the names it could take.
std::optional<std::string> unknownHornName(const std::string& name,
                                           const std::vector<HornTarget>& horns) {
    if (name.empty() || horns.empty() || !hornsNamed(horns, name).empty()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const HornTarget& horn : horns) {
        // A name that is a password is listed as its label shows it.
        const std::string label = horn.label();
        if (!label.empty() && std::find(names.begin(), names.end(), label) == names.end()) {
            names.push_back(label);
        }
    }
    const std::string text =
        std::string(kCheckProgram) + ": no horn is named " + quoted(name) + ": " +
        (names.empty() ? std::string("no horn in the file has a name (--try alone tries every "
                                     "horn)")
                       : "the horns under horns are named " + listed(names));
    return text;
}

}  // namespace

int runCheck(const CheckOptions& options, const CheckSetup& setup) {
    const ConsoleLogger log(setup.logger);
    LoadedConfig loaded;
    loaded.file = loaded.conf.load(options.file);
    const config& conf = loaded.conf;
    const bool loadedSomething = loaded.file.clean() || !loadedNothing(conf);
    if (options.tryHorn && loadedSomething) {
        // A name no horn has is a mistake of the command line: said before anything else.
        if (const auto unknown = unknownHornName(options.tryName, hornsOf(conf))) {
            TextOutput& output =
                setup.logger.output != nullptr ? *setup.logger.output : standardOutput();
            output.write(*unknown + "\n" + checkUsageHint());
            return kCheckUnusable;
        }
    }
    // What the program logs: "yamlFile.Get", "Unmarshal", "Config loaded" and,
    // for a `holidays` key, "Holiday ignored" and "Holidays loaded", for a
    // `special` key "Special day ignored" and "Special days loaded".
    logConfigLoad(conf, loaded.file, log);
    // The file's own traps come first: they explain the error lines above.
    // Holidays and special days silence their dates in the findings that look ahead.
    // The dates indexed once for the findings, the plan and the verdict.
    const HornDays days(conf);
    std::vector<Finding> findings =
        findingsOfFile(options.file, conf, loaded.file, setup.zone, setup.now, days);
    // What would keep kolvo from taking its lock on this file keeps it from running at all.
    if (std::optional<Finding> lock = lockFinding(options.file)) {
        findings.insert(findings.begin(), std::move(*lock));
    }
    for (const Finding& finding : findings) {
        logFinding(log, finding);
    }
    if (!loadedSomething) {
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
    const Plan plan = planHorns(days, setup.zone, request);
    logPlan(log, plan, setup.now);
    logWeekSummary(log, table, plan, setup.now);
    // The verdict kolvo gives at start, from the same function.
    const HornOutlook outlook =
        hornOutlook(conf, fileStateOf(loaded.file), setup.zone, setup.now, days);
    logNoHorn(outlook, log, VerdictTeller::kCheck);

    bool sounded = true;
    if (options.tryHorn) {
        const std::string timeOfDay = timeOfDayText(setup.zone.at(setup.now));
        const std::int64_t now = setup.now;
        std::vector<HornTarget> horns = hornsOf(conf);
        if (!options.tryName.empty()) {
            horns = hornsNamed(horns, options.tryName);
        }
        const std::function<std::int64_t()> wallClock =
            setup.wallClock ? setup.wallClock : [now] { return now; };
        sounded = tryHorns(horns, timeOfDay, setup.logger, {setup.transport, setup.hornTransport},
                           wallClock);
    }

    if (!loaded.file.clean()) {
        return kCheckUnusable;
    }
    const bool canSound = !noHornCause(outlook).has_value();
    return hasErrors(findings) || !canSound || !sounded ? kCheckFindings : kCheckClean;
}

}  // namespace kolvo

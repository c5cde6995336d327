#include "check/check_run.hpp"

#include "app/schedule.hpp"
#include "check/document_keys.hpp"
#include "check/findings.hpp"
#include "check/load.hpp"
#include "check/plan.hpp"
#include "check/plan_report.hpp"
#include "check/silent_dates.hpp"
#include "check/timetable.hpp"
#include "check/try_horn.hpp"

namespace kolvo {

int runCheck(const CheckOptions& options, const CheckSetup& setup) {
    const ConsoleLogger log(setup.logger);
    const LoadedConfig loaded = loadConfig(options.file, log);
    if (!loaded.clean && loaded.empty) {
        // Nothing to check: the error line above says why.
        return kCheckUnusable;
    }
    const config& conf = loaded.conf;

    // Holidays silence their dates in the plan and in the findings that look ahead.
    const CheckContext context{conf, topLevelKeys(loaded.bytes), setup.zone, setup.now,
                               silentDatesOf(conf)};
    const std::vector<Finding> findings = collectFindings(context);
    for (const Finding& finding : findings) {
        logFinding(log, finding);
    }

    const Timetable table = timetableOf(conf);
    PlanRequest request;
    request.now = setup.now;
    request.count = options.next;
    request.silent = context.silent;
    const Plan plan = planHorns(table, setup.zone, request);
    logPlan(log, plan, setup.now);
    logWeekSummary(log, table, plan, setup.now);

    bool sounded = true;
    if (options.tryHorn) {
        const std::string ctime = timeOfDayText(setup.zone.at(setup.now));
        sounded = tryHorn(conf, ctime, proxyForHorn(conf), log, setup.transport);
    }

    if (!loaded.clean) {
        return kCheckUnusable;
    }
    return hasErrors(findings) || !sounded ? kCheckFindings : kCheckClean;
}

}  // namespace kolvo

/*
 * Judges a loaded configuration in two ways: as a list of findings, of which the errors are
 * logged, and as a HornOutlook, from which logNoHorn gets its facts. The findings come first from
 * the file itself and then, if anything was loaded, from its content. The zone and the current
 * time are passed in, so the same input is judged for the same day throughout.
 */
#include "app/start_up_check.hpp"

#include <algorithm>
#include <vector>

#include "findings/document_keys.hpp"
#include "findings/file_findings.hpp"
#include "findings/findings.hpp"
#include "schedule/calendar.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/silent_dates.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

// All four must be absent: a file with faults that still yielded, say, one time goes on to the
// content checks.
bool nothingLoaded(const config& conf) {
    return conf.Horn.empty() && conf.Times.empty() && conf.Days.empty() && !conf.Holidays;
}

HornOutlook::FileState fileState(const LoadedFile& loaded) {
    // A read fault decides first; the decode error is looked at only when the file could be read.
    switch (loaded.file.readFault) {
        case ReadFault::kNone:
            break;
        case ReadFault::kMissing:
            return HornOutlook::FileState::kMissing;
        case ReadFault::kDenied:
            return HornOutlook::FileState::kUnreadable;
        case ReadFault::kNotAFile:
            return HornOutlook::FileState::kNotAFile;
        case ReadFault::kTooLarge:
            return HornOutlook::FileState::kTooLarge;
        case ReadFault::kOther:
            return HornOutlook::FileState::kReadFailed;
    }
    return loaded.file.decodeError ? HornOutlook::FileState::kUndecodable
                                   : HornOutlook::FileState::kLoaded;
}

}  // namespace

HornOutlook hornOutlook(const LoadedFile& loaded, const LocalZone& zone, std::int64_t now) {
    const config& conf = loaded.conf;
    // The outlook keeps the raw lists and this table apart, so an empty list can be told from one
    // whose entries match nothing.
    const Timetable table = timetableOf(conf);
    HornOutlook outlook;
    outlook.file = fileState(loaded);
    outlook.timesEmpty = conf.Times.empty();
    outlook.anyMatchableTime = !table.times.empty();
    outlook.daysEmpty = conf.Days.empty();
    // One named weekday is enough, however often it is listed.
    outlook.anyMatchableDay =
        std::any_of(table.daysNamed.begin(), table.daysNamed.end(), [](int n) { return n > 0; });
    outlook.unusableUrl = addressFault(conf.horn(kHornUrl));
    outlook.hasSpecialDays = conf.Special.has_value() && !conf.Special->empty();
    // Looks from the local date in the zone, which can differ from the UTC date of the same
    // instant.
    outlook.soundsInComingYear = hornSoundsInComingYear(conf, dateOf(zone.at(now)));
    // The week sounds, yet no date of the year does: holidays or silent special days.
    outlook.everyHornDaySilent = !outlook.soundsInComingYear && table.sounds();
    return outlook;
}

void logStartUpCheck(const std::string& path, const LoadedFile& loaded, const LocalZone& zone,
                     std::int64_t now, const ConsoleLogger& log) {
    const config& conf = loaded.conf;
    std::vector<Finding> findings =
        findFileProblems(path, conf, loaded.file.bytes, loaded.file.clean(), loaded.file.readFault);
    // As kolvo-check: a file that loaded nothing at all has nothing more to check.
    if (loaded.file.clean() || !nothingLoaded(conf)) {
        // The context gets the keys from the file's bytes as well as the parsed record.
        const CheckContext context{conf, topLevelKeys(loaded.file.bytes), zone, now,
                                   silentDatesOf(conf)};
        for (Finding& finding : collectFindings(context)) {
            // Appended after the file's own findings, so those are logged first.
            findings.push_back(std::move(finding));
        }
    }
    for (const Finding& finding : findings) {
        // Notices are for kolvo-check: they change nothing about what sounds.
        if (finding.severity == Severity::kError) {
            logFinding(log, finding);
        }
    }
    // Runs whatever the findings were, even for a file that loaded nothing.
    logNoHorn(hornOutlook(loaded, zone, now), log);
}

}  // namespace kolvo

/*
 * Boils a configuration, the state of its file and the clock down to one reason why no horn can
 * sound, and gathers the findings about a file. hornOutlook turns the inputs into plain flags,
 * noHornCause reads these in a fixed order and returns the first cause that holds, and logNoHorn
 * writes that cause to the log. The order matters, because several flags can be set at once and
 * the earlier cause often explains the later ones. findingsOfFile is a separate path: it puts the
 * findings about the file itself first and adds those about its contents when there is something
 * to check.
 */
#include "findings/horn_verdict.hpp"

#include <algorithm>

#include "config/special_days.hpp"
#include "findings/document_keys.hpp"
#include "findings/file_findings.hpp"
#include "schedule/calendar.hpp"
#include "schedule/plan.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

// Appended to a cause's advice by logNoHorn, hence the leading semicolon.
constexpr const char* kAskCheck = "; kolvo-check in the same folder names the fix";

// A trailing true in a cause sets checkNamesFix, which lets logNoHorn point to kolvo-check; causes
// without it give their advice alone.
NoHornCause fileCause(HornOutlook::FileState state) {
    switch (state) {
        case HornOutlook::FileState::kMissing:
            return {"config.yaml is not in the folder kolvo runs in",
                    "put config.yaml there, or start kolvo in the folder that holds it", true};
        case HornOutlook::FileState::kDanglingLink:
            return {"config.yaml is a link to a file that is not there",
                    "put the file where the link points, or point the link at the file"};
        case HornOutlook::FileState::kUnreadable:
            return {"config.yaml cannot be read (the yamlFile.Get line above says why)",
                    "let the account kolvo runs as read the file"};
        case HornOutlook::FileState::kNotAFile:
            return {"config.yaml is not a plain file (the yamlFile.Get line above says what it is)",
                    "put the configuration in its place as a plain file named config.yaml"};
        case HornOutlook::FileState::kTooLarge:
            return {"config.yaml is larger than the 16 MiB kolvo reads", "shorten the file", true};
        case HornOutlook::FileState::kReadFailed:
            return {"config.yaml cannot be read (the yamlFile.Get line above says why)",
                    "correct what that line names"};
        // The decode text after the switch serves kUndecodable. kLoaded shares the branch only to
        // complete the switch: noHornCause does not call this for a loaded file.
        case HornOutlook::FileState::kUndecodable:
        case HornOutlook::FileState::kLoaded:
            break;
    }
    return {"config.yaml does not decode (the Unmarshal line above says where)", "correct the file",
            true};
}

constexpr const char* kWriteTimes =
    "write times as HH:MM:SS on the 24-hour clock, such as 08:00:00";

// Why the special days of a file without times sound nothing, when they are why.
std::optional<NoHornCause> specialCause(HornOutlook::SpecialDates dates) {
    const std::string listAhead =
        "list special days that lie ahead under special, or write times and days";
    switch (dates) {
        // No cause here means that the special days are not to blame, and timetableCause goes on
        // to say that times is empty.
        case HornOutlook::SpecialDates::kNone:
            break;
        case HornOutlook::SpecialDates::kAllPast:
            return NoHornCause{"the special days listed are all past", listAhead, true};
        case HornOutlook::SpecialDates::kBeyondYear:
            return NoHornCause{"the special days listed are more than a year ahead",
                               "kolvo looks one year ahead: list special days within it under "
                               "special, or write times and days",
                               true};
        case HornOutlook::SpecialDates::kPastOrBeyond:
            return NoHornCause{"the special days listed are all past or more than a year ahead",
                               listAhead, true};
        case HornOutlook::SpecialDates::kNoneUsable:
            return NoHornCause{
                "no entry under special can be used (the Special day ignored lines above say why)",
                "correct the entries under special", true};
        // Same reason as kNoneUsable but other advice: at least one entry was dropped for a time
        // that cannot be read, so the form of a time is shown.
        case HornOutlook::SpecialDates::kNoneUsableTime:
            return NoHornCause{
                "no entry under special can be used (the Special day ignored lines above say why)",
                kWriteTimes, true};
    }
    return std::nullopt;
}

// Why `times` and `days` sound nothing, in the order the causes are told.
std::optional<NoHornCause> timetableCause(const HornOutlook& outlook) {
    const std::string writeTimes = kWriteTimes;
    const std::string writeDays =
        "write days as English day names with a capital first letter, such as Monday";
    // Emptiness has to be tested before matching, for times and for days alike: an empty list has
    // no matchable entry either and would otherwise be told as one whose entries are wrong.
    if (outlook.timesEmpty) {
        // A file of special days alone: they are what does not sound.
        if (std::optional<NoHornCause> special = specialCause(outlook.specialDates)) {
            return special;
        }
        return NoHornCause{"times is empty", writeTimes};
    }
    if (!outlook.anyMatchableTime) {
        return NoHornCause{"no entry of times can match the clock", writeTimes, true};
    }
    if (outlook.daysEmpty) {
        return NoHornCause{"days is empty", writeDays};
    }
    if (!outlook.anyMatchableDay) {
        return NoHornCause{"no entry of days can match the clock", writeDays, true};
    }
    // Times and days are both usable, so the cause, if there is one, lies elsewhere.
    return std::nullopt;
}

// Why the list under horns is not taken, when it is not.
std::optional<NoHornCause> listCause(const HornOutlook& outlook) {
    switch (outlook.hornList) {
        case HornListFault::kNone:
            break;
        case HornListFault::kBothKeys:
            return NoHornCause{"horn and horns are both in the file",
                               "keep one of them: horn for a single horn, horns for a list", true};
        case HornListFault::kEmptyList:
            return NoHornCause{
                "horns is empty",
                "write an entry under horns for each horn, with url, username and password"};
        case HornListFault::kTooMany:
            return NoHornCause{
                "horns has " + std::to_string(outlook.listedHorns) + " entries, more than the " +
                    std::to_string(kMaxHorns) + " kolvo sounds",
                "keep at most " + std::to_string(kMaxHorns) + " entries under horns", true};
    }
    return std::nullopt;
}

// Empty when one of `horns` can be sent to; else what is wrong.
std::string addressesFault(const std::vector<HornTarget>& horns) {
    // A single horn gets its own fault as the text. With several, one address without a fault is
    // enough for an empty result, and the faults of the others are left to the findings.
    if (horns.size() == 1) {
        return addressFault(horns.front());
    }
    for (const HornTarget& horn : horns) {
        if (addressFault(horn).empty()) {
            return {};
        }
    }
    // No horns at all is not an address fault; noHornCause asks listCause first, which tells of a
    // list that was not taken.
    return horns.empty() ? std::string() : "no horn address under horns can be sent to";
}

}  // namespace

std::optional<NoHornCause> noHornCause(const HornOutlook& outlook) {
    // A file that could not be read outranks everything else, since the flags then say nothing
    // about what it holds. An undecodable one is not settled here, because part of it may still
    // count.
    if (outlook.file != HornOutlook::FileState::kLoaded &&
        outlook.file != HornOutlook::FileState::kUndecodable) {
        return fileCause(outlook.file);
    }
    // Special days with times of their own sound where times and days cannot.
    const std::optional<NoHornCause> timetable =
        outlook.soundsInComingYear ? std::nullopt : timetableCause(outlook);
    // For a file that did not decode, a gap in times or days is put down to the decode error
    // rather than told as "times is empty". When the timetable gives no cause, the checks below go
    // on as for a loaded file.
    if (outlook.file == HornOutlook::FileState::kUndecodable && timetable) {
        return fileCause(outlook.file);
    }
    if (timetable) {
        return timetable;
    }
    // Comes before the addresses: while the list itself is refused, correcting a url would not
    // make a horn sound.
    if (std::optional<NoHornCause> list = listCause(outlook)) {
        return list;
    }
    if (!outlook.unusableUrl.empty()) {
        return NoHornCause{outlook.unusableUrl,
                           outlook.hornsListed ? "write each horn's address under horns as url: "
                                                 "http://... or https://..."
                                               : "write the horn's address under horn as url: "
                                                 "http://... or https://...",
                           true};
    }
    // Both branches tell of the same flag; the split only keeps special out of the advice when the
    // file has no entries there.
    if (outlook.everyHornDaySilent && !outlook.hasSpecialDays) {
        return NoHornCause{"every horn day of the coming year is a holiday",
                           "check the entries under holidays", true};
    }
    if (outlook.everyHornDaySilent) {
        return NoHornCause{"every horn day of the coming year is a holiday or a silent special day",
                           "check the entries under holidays and special", true};
    }
    return std::nullopt;
}

// Writes nothing when noHornCause finds no cause. The pointer to kolvo-check is added only when
// kolvo itself is telling and the cause is marked as one the check can name a fix for.
void logNoHorn(const HornOutlook& outlook, const ConsoleLogger& log, VerdictTeller teller) {
    if (const std::optional<NoHornCause> cause = noHornCause(outlook)) {
        const bool pointToCheck = cause->checkNamesFix && teller == VerdictTeller::kKolvo;
        log.error("No horn can sound",
                  {{"Why", cause->why},
                   {"What to do", cause->whatToDo + (pointToCheck ? kAskCheck : "")}});
    }
}

// Sorts the special days into the one reason why none of them sounds. hornOutlook asks only when
// no horn sounds in the coming year, and the answers rely on that.
HornOutlook::SpecialDates specialDatesOf(const config& conf, const LocalZone& zone,
                                         std::int64_t now) {
    using Dates = HornOutlook::SpecialDates;
    // A missing special is read as an empty list, which ends in kNone just below.
    const SpecialDayList list =
        parseSpecialDays(conf.Special.value_or(std::vector<SpecialEntry>{}));
    if (list.entries.empty()) {
        if (list.ignored.empty()) {
            return Dates::kNone;
        }
        // One bad time in any ignored entry decides for the advice about times, even when other
        // entries were dropped for other faults.
        for (const IgnoredSpecialDay& entry : list.ignored) {
            for (const SpecialFault& fault : entry.faults) {
                if (fault.kind == SpecialFaultKind::kBadTime) {
                    return Dates::kNoneUsableTime;
                }
            }
        }
        return Dates::kNoneUsable;
    }
    const std::int64_t today = dayNumber(dateOf(zone.at(now)));
    bool past = false;
    bool beyond = false;
    for (const SpecialDay& day : list.entries) {
        for (const Holiday& date : day.dates) {
            if (day.times.empty()) {
                continue;  // a silent day sounds nothing, wherever it lies
            }
            // A yearly date comes round again, so it counts as neither past nor beyond the year,
            // and a single one with times rules out both of those causes.
            if (date.form == HolidayForm::kYearly) {
                return Dates::kNone;
            }
            // A date that ends today counts as past here, unlike in the findings about special
            // days: with no horn left ahead, today's times are over too. If today is day 20000, a
            // last day of 20000 is past, and a first day of 20000 + kDaysInYearAhead is beyond.
            if (dayNumber(date.last) <= today) {
                past = true;
            } else if (dayNumber(date.first) > today + kDaysInYearAhead - 1) {
                beyond = true;
            } else {
                return Dates::kNone;  // within the year, yet silenced: a holiday's doing
            }
        }
    }
    if (past && beyond) {
        return Dates::kPastOrBeyond;
    }
    // Neither flag is set when the usable entries are all silent days, and then their dates are
    // not the reason.
    return past ? Dates::kAllPast : beyond ? Dates::kBeyondYear : Dates::kNone;
}

// A read fault decides first; the decode error is looked at only for a file that was read.
HornOutlook::FileState fileStateOf(const ConfigFile& file) {
    switch (file.readFault) {
        case ReadFault::kNone:
            break;
        case ReadFault::kMissing:
            return HornOutlook::FileState::kMissing;
        case ReadFault::kDanglingLink:
            return HornOutlook::FileState::kDanglingLink;
        case ReadFault::kDenied:
            return HornOutlook::FileState::kUnreadable;
        case ReadFault::kNotAFile:
            return HornOutlook::FileState::kNotAFile;
        case ReadFault::kTooLarge:
            return HornOutlook::FileState::kTooLarge;
        case ReadFault::kOther:
            return HornOutlook::FileState::kReadFailed;
    }
    return file.decodeError ? HornOutlook::FileState::kUndecodable
                            : HornOutlook::FileState::kLoaded;
}

HornOutlook hornOutlook(const config& conf, HornOutlook::FileState file, const LocalZone& zone,
                        std::int64_t now) {
    // The temporary HornDays lives until the call returns, which is long enough because the
    // outlook is returned by value.
    return hornOutlook(conf, file, zone, now, HornDays(conf));
}

HornOutlook hornOutlook(const config& conf, HornOutlook::FileState file, const LocalZone& zone,
                        std::int64_t now, const HornDays& days) {
    const Timetable table = timetableOf(conf);
    HornOutlook outlook;
    outlook.file = file;
    outlook.timesEmpty = conf.Times.empty();
    // `table.times` holds what could be used of the written times, so entries under times with an
    // empty table mean that none can match the clock.
    outlook.anyMatchableTime = !table.times.empty();
    outlook.daysEmpty = conf.Days.empty();
    outlook.anyMatchableDay =
        std::any_of(table.daysNamed.begin(), table.daysNamed.end(), [](int n) { return n > 0; });
    outlook.hornList = hornListFault(conf);
    // The count is 0 both without horns and with an empty list; hornsListed keeps the two apart by
    // presence alone.
    outlook.listedHorns = conf.Horns ? conf.Horns->size() : 0;
    outlook.hornsListed = conf.Horns.has_value();
    outlook.unusableUrl = addressesFault(hornsOf(conf));
    outlook.hasSpecialDays = conf.Special.has_value() && !conf.Special->empty();
    outlook.soundsInComingYear = nextHornInComingYear(days, zone, now).has_value();
    // Worked out only where it will be read: timetableCause looks at specialDates only when times
    // is empty, and noHornCause skips timetableCause when a horn sounds within the year.
    if (!outlook.soundsInComingYear && outlook.timesEmpty && outlook.hasSpecialDays) {
        outlook.specialDates = specialDatesOf(conf, zone, now);
    }
    // The week sounds, yet nothing ahead in the year does: holidays or silent special days.
    outlook.everyHornDaySilent = !outlook.soundsInComingYear && table.sounds();
    return outlook;
}

// Horns, Holidays and Special are judged by presence, so a key with an empty list under it already
// counts as something loaded.
bool loadedNothing(const config& conf) {
    return conf.Horn.empty() && !conf.Horns && conf.Times.empty() && conf.Days.empty() &&
           !conf.Holidays && !conf.Special;
}

std::vector<Finding> findingsOfFile(const std::string& path, const config& conf,
                                    const ConfigFile& file, const LocalZone& zone,
                                    std::int64_t now) {
    // The temporary HornDays outlives the CheckContext built from it, which is local to the call.
    return findingsOfFile(path, conf, file, zone, now, HornDays(conf));
}

std::vector<Finding> findingsOfFile(const std::string& path, const config& conf,
                                    const ConfigFile& file, const LocalZone& zone, std::int64_t now,
                                    const HornDays& days) {
    std::vector<Finding> findings =
        findFileProblems(path, conf, file.bytes, file.clean(), file.readFault);
    // Both conditions are needed. With a faulty file and nothing loaded, the checks below would
    // describe an empty configuration instead of the fault already told. A clean file that sets
    // nothing is still checked, and so is whatever a faulty one did yield.
    if (!file.clean() && loadedNothing(conf)) {
        return findings;
    }
    // Taken when the file was decoded; parsed again only for a file made otherwise.
    const CheckContext context{conf, file.rootKeys ? *file.rootKeys : topLevelKeys(file.bytes),
                               zone, now, days};
    // Appended after the file's own findings, so those keep their place at the front.
    for (Finding& finding : collectFindings(context)) {
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace kolvo

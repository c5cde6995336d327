// Whether any horn can sound, and if not, the one line that says why and what
// to do: the one verdict kolvo gives at start and after each reload and
// kolvo-check gives in its run, over the same file, zone and instant. A horn
// counts when its instant lies ahead (today's times already past do not) and
// within the coming year, holidays and special days counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "findings/findings.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/horn_list.hpp"
#include "schedule/local_zone.hpp"

namespace kolvo {

// What is known about the file and what it sets up, in the order the causes
// are told: the first one that holds is the one named.
struct HornOutlook {
    enum class FileState {
        kLoaded,
        kMissing,       // nothing is there
        kDanglingLink,  // a link is there, and nothing where it points
        kUnreadable,    // the account may not read it
        kNotAFile,      // a folder, a named pipe, a device or a socket
        kTooLarge,
        kReadFailed,  // any other failure of the read
        kUndecodable,
    };
    FileState file = FileState::kLoaded;
    bool timesEmpty = false;
    bool anyMatchableTime = true;  // an entry of times that the clock's text can equal
    bool daysEmpty = false;
    bool anyMatchableDay = true;  // an entry of days that a weekday's name can equal
    // Why the horns under horns cannot be taken at all (both keys, an empty
    // list, more than kMaxHorns entries); kNone when they can.
    HornListFault hornList = HornListFault::kNone;
    std::size_t listedHorns = 0;  // the entries under horns
    bool hornsListed = false;     // the horns are those under horns, not horn
    // Empty when a horn address can be sent to; else what is wrong with it
    // ("the horn address is empty", "the horn address does not parse", ...,
    // "no horn address under horns can be sent to" when each of several fails).
    std::string unusableUrl;
    bool everyHornDaySilent = false;  // holidays cover every horn day of the coming year
    // Special days are in the file; with their own times they can sound where
    // `times` and `days` cannot.
    bool hasSpecialDays = false;
    // Where the special days with times of their own lie when none sounds in
    // the coming year, and whether the entries under special could be used.
    enum class SpecialDates {
        kNone,            // none with times of their own, or one lies in the coming year
        kAllPast,         // each date is before today, or today with its times past
        kBeyondYear,      // each date lies more than a year ahead
        kPastOrBeyond,    // each is one or the other
        kNoneUsable,      // every entry under special is ignored, none for a time
        kNoneUsableTime,  // every entry is ignored, one at least for a time not HH:MM:SS
    };
    SpecialDates specialDates = SpecialDates::kNone;
    // A horn instant lies ahead within the coming year: holidays and special days counted.
    bool soundsInComingYear = false;
};

struct NoHornCause {
    std::string why;
    std::string whatToDo;
    // kolvo-check names the fix entry by entry: kolvo's line points to it.
    bool checkNamesFix = false;
};

// Who tells the verdict: kolvo points to kolvo-check for the fix, kolvo-check
// has shown it above.
enum class VerdictTeller { kKolvo, kCheck };

// Where the special days of `conf` lie as of `now` in `zone` (kNone when one
// with times of its own is in the coming year, or a yearly one is listed).
HornOutlook::SpecialDates specialDatesOf(const config& conf, const LocalZone& zone,
                                         std::int64_t now);

// The state of the file a configuration was loaded from: what kept it from
// being read, else whether it decoded.
HornOutlook::FileState fileStateOf(const ConfigFile& file);

// The outlook of `conf` (loaded from a file in state `file`) as of `now` in `zone`.
HornOutlook hornOutlook(const config& conf, HornOutlook::FileState file, const LocalZone& zone,
                        std::int64_t now);
// The same with the days of `conf` already indexed: a caller that also asks
// for the findings or the plan indexes a large file once.
HornOutlook hornOutlook(const config& conf, HornOutlook::FileState file, const LocalZone& zone,
                        std::int64_t now, const HornDays& days);

// Nothing when a horn can sound; otherwise the first cause that holds.
std::optional<NoHornCause> noHornCause(const HornOutlook& outlook);

// The error line "No horn can sound" with "Why" and "What to do", when a cause
// holds; told by kolvo, "What to do" ends "; kolvo-check in the same folder
// names the fix" where kolvo-check does.
void logNoHorn(const HornOutlook& outlook, const ConsoleLogger& log,
               VerdictTeller teller = VerdictTeller::kKolvo);

// Whether the file loaded nothing at all: no horn, horns, times, days, holidays
// or special key. Such a file, read or decoded with an error, has nothing more to check.
bool loadedNothing(const config& conf);

// Every finding of the file at `path` (`conf` as decoded from `file`), as of
// `now` in `zone`: its own traps (findFileProblems), then, unless it did not
// load whole and loaded nothing, every check of collectFindings.
std::vector<Finding> findingsOfFile(const std::string& path, const config& conf,
                                    const ConfigFile& file, const LocalZone& zone,
                                    std::int64_t now);
// The same with the days of `conf` already indexed.
std::vector<Finding> findingsOfFile(const std::string& path, const config& conf,
                                    const ConfigFile& file, const LocalZone& zone, std::int64_t now,
                                    const HornDays& days);

}  // namespace kolvo

// Configured times that no pass of the schedule saw: which (day, time) pairs
// fell in the local seconds (see calendar.hpp) the clock moved over between two
// passes, why the clock moved that far, and the error lines that report them.
// Nothing here sounds the horn; a missed time is only reported. Dates that a
// SilentDate names are neither sounded nor reported missed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/local_clock.hpp"
#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "schedule/horn_days.hpp"
#include "schedule/silent_dates.hpp"

namespace kolvo {

enum class MissedCause {
    kHornRequestRunning,  // the previous pass was in a horn request for more than a second
    kDaylightSaving,      // local time moved further than the system clock
    kClockSetForward,     // the system clock moved further than the steady clock
    kHeldUp,              // none of the above: the program did not get to run
};

// The text of a cause as the log line shows it.
std::string_view missedCauseText(MissedCause cause);

struct MissedTime {
    std::chrono::year_month_day date;  // local date of the missed moment
    std::string day;                   // the configured entries that name it
    std::string time;
    const Holiday* specialDate = nullptr;  // on a special day: its entry's date that covers it
};

struct MissedTimes {
    std::vector<MissedTime> listed;  // the earliest ones, in time order, at most the limit
    std::uint64_t total = 0;         // all of them, the listed ones included
};

// The configured pairs whose moment lies strictly between the local seconds
// `after` and `before`: one for each pair of a `Days` entry and a `Times` entry
// that a pass in that second would have matched (so an entry named twice counts
// twice), except on silent dates. Entries that can never match (not a weekday
// name, not HH:MM:SS) are never missed. The work grows with the number of
// entries, not with the length of the gap.
MissedTimes missedTimes(const config& conf, std::int64_t after, std::int64_t before,
                        std::size_t limit, const SilentDate& silent = {});

// What the three clocks said at the start of a pass.
struct PassClocks {
    std::int64_t local = 0;           // localSeconds() of the local time
    std::chrono::nanoseconds wall{};  // the system clock since 1970-01-01 UTC
    std::chrono::nanoseconds steady{};
};

// Why the local clock moved on by more than a second from `previous` to
// `current`; `previousHornTime` is how long the previous pass spent in horn
// requests (zero when it made none).
MissedCause missedCause(const PassClocks& previous, const PassClocks& current,
                        std::chrono::nanoseconds previousHornTime);

// At most this many "Missed horn time" lines for one gap; the rest as a count.
inline constexpr std::size_t kMissedLinesShown = 10;

// What the loop remembers of the previous pass.
struct PassRecord {
    LocalTime at;
    std::chrono::nanoseconds steady{};    // the steady clock at the start of the pass
    std::chrono::nanoseconds hornTime{};  // time spent in horn requests; zero when none
};

// When the local clock moved on by more than a second from `previous` to
// `current`, logs one error line for each configured time that fell between
// them, with the cause, and a count of those beyond kMissedLinesShown. A clock
// that moved back, or by one second, logs nothing.
// On a special day its own times are the ones missed, their lines naming the
// special date ("Special"); holidays and silent special days report nothing.
void reportMissedTimes(const HornDays& days, const config& conf, const ConsoleLogger& log,
                       const PassRecord& previous, const PassRecord& current,
                       const SilentDate& silent = {});

// The missed times of `days`: with neither holidays nor special days those of
// missedTimes(conf, ...) above, counted in closed form; otherwise each date in
// the gap is asked for its own times (the work grows with the gap's days).
MissedTimes missedTimes(const HornDays& days, const config& conf, std::int64_t after,
                        std::int64_t before, std::size_t limit, const SilentDate& silent = {});

}  // namespace kolvo

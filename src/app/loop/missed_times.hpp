// Configured times that no pass of the schedule saw: which (day, time) pairs
// fell in the local seconds (see calendar.hpp) the clock moved over between two
// passes, why the clock moved that far, and the error lines that report them.
// Nothing here sounds the horn; a missed time is only reported. Dates that
// HornDays keeps silent are neither sounded nor reported missed.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_clock.hpp"
#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "schedule/calendar.hpp"
#include "schedule/horn_days.hpp"

namespace kolvo {

enum class MissedCause {
    kHornRequestRunning,  // the previous pass's requests ran into a later second
    kDaylightSaving,      // local time moved further than the system clock
    kClockSetForward,     // the system clock moved further than the steady clock
    kHeldUp,              // none of the above: the program did not get to run
    kConfigLoading,       // a time of a file that was saved but not yet taken
};

// The text of a cause as the log line shows it.
std::string_view missedCauseText(MissedCause cause);

struct MissedTime {
    std::chrono::year_month_day date;      // local date of the missed moment
    std::string_view day;                  // the configured entries that name it
    std::string time;                      // (a matchable entry reads as the clock does)
    const Holiday* specialDate = nullptr;  // on a special day: its entry's date that covers it
};

struct MissedTimes {
    std::vector<MissedTime> listed;  // the earliest ones, in time order, at most the limit
    std::uint64_t total = 0;         // all of them, the listed ones included
};

// At most this many dates (a hundred years) of a gap are looked at one by one
// for the lines listed; the count takes the whole gap in closed form.
inline constexpr std::int64_t kMissedDaysLookedAt = 36'525;

// The configured horn times of a week, read once from the lists (n log n in
// their length) so that a gap is counted without ever forming the (day, time)
// pairs: a few binary searches.
class MissedTimeCounter {
  public:
    explicit MissedTimeCounter(const config& conf);

    // The configured pairs whose moment lies strictly between the local
    // seconds `after` and `before`: one for each pair of a `Days` entry and a
    // `Times` entry that a pass in that second would have matched (so an entry
    // named twice counts twice). Entries that can
    // never match (not a weekday name, not HH:MM:SS) are never missed.
    // Allocates only the listed lines (at most `limit`).
    MissedTimes between(std::int64_t after, std::int64_t before, std::size_t limit) const;

  private:
    // Pairs whose moment lies on a date of `weekday` between the seconds of
    // the day `from` and `to`, both included.
    std::uint64_t pairsOn(int weekday, std::int64_t from, std::int64_t to) const;
    std::uint64_t countUnsilenced(std::int64_t first, std::int64_t last) const;
    void list(std::int64_t first, std::int64_t last, std::size_t limit,
              std::vector<MissedTime>& out) const;

    std::vector<int> seconds_;  // of the matchable times, sorted, repeats kept
    std::array<std::uint64_t, kDaysInWeek> daysNamed_{};  // Days entries per weekday
};

// MissedTimeCounter(conf).between(after, before, limit).
MissedTimes missedTimes(const config& conf, std::int64_t after, std::int64_t before,
                        std::size_t limit);

// The missed times of `days`: with neither holidays nor special days those of
// `counter` (read from the same configuration); otherwise counted by
// HornDays::requestsBetween, in closed form for each class of date, the lines
// from the earliest dates.
MissedTimes missedTimes(const HornDays& days, const MissedTimeCounter& counter, std::int64_t after,
                        std::int64_t before, std::size_t limit);

// What the three clocks said at the start of a pass.
struct PassClocks {
    std::int64_t local = 0;           // localSeconds() of the local time
    std::chrono::nanoseconds wall{};  // the system clock since 1970-01-01 UTC
    std::chrono::nanoseconds steady{};
};

// Why the local clock moved on by more than a second from `previous` to
// `current`; `previousRequestsEnd` is how long after the start of the previous
// pass its last horn request ended (zero when it made none).
MissedCause missedCause(const PassClocks& previous, const PassClocks& current,
                        std::chrono::nanoseconds previousRequestsEnd);

// At most this many "Missed horn time" lines for one gap; the rest as a count.
inline constexpr std::size_t kMissedLinesShown = 10;

// What the loop remembers of the previous pass.
struct PassRecord {
    LocalTime at;
    std::chrono::nanoseconds steady{};  // the steady clock at the start of the pass
    // How long after `steady` the pass had handed out its horn requests (run
    // on the loop's thread, as in tests on a fake clock: had ended them);
    // zero when it had none.
    std::chrono::nanoseconds requestsEnd{};
};

// When the local clock moved on by more than a second from `previous` to
// `current`, logs one error line for each configured time that fell between
// them, with the cause, and a count of those beyond kMissedLinesShown. A clock
// that moved back, or by one second, logs nothing.
// On a special day its own times are the ones missed, their lines naming the
// special date ("Special"); holidays and silent special days report nothing.
void reportMissedTimes(const HornDays& days, const MissedTimeCounter& counter,
                       const ConsoleLogger& log, const PassRecord& previous,
                       const PassRecord& current);

// The `count` requests of a horn at the second of `now` that did not start
// because its previous request was still running: one "Missed horn time" line
// for each (more than kMissedLinesShown as a count), as for a gap, with the
// cause "a horn request was still running" and, last, the argument "Horn"
// with `hornLabel` when it is not empty. `today` holds the date's times.
void reportHornBusy(const DayTimes& today, const LocalTime& now, std::size_t count,
                    const std::string& hornLabel, const ConsoleLogger& log);

// At most this many horn times of a file taken after they passed are looked
// at (reportTimesBeforeTaken): some hours' worth of a file with a time in
// every second.
inline constexpr std::size_t kTakenLateLimit = 100'000;

// What ran in some local seconds, `first` to `last`, both included.
struct RanBetween {
    const HornDays* days = nullptr;
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// A configuration (`after`) was taken at the local second `last`, though it
// was saved by `first`: logs each horn time that `after` has in the local
// seconds `first` to `last` (both included) beyond those that what ran then
// (`ran`, the configurations of those seconds: the one `after` replaced, and
// the one before it for the seconds before that one was taken) has in the
// same second (and so sounded), as "Missed horn time" with the cause
// "config.yaml was saved but not yet loaded"; more than kMissedLinesShown as
// a count.
void reportTimesBeforeTaken(const std::vector<RanBetween>& ran, const HornDays& after,
                            const ConsoleLogger& log, std::int64_t first, std::int64_t last);

}  // namespace kolvo

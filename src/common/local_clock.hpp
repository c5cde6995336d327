// The machine's clock and sleeping: the one reading of local time that the
// schedule and the log time stamp share, so they never disagree about the hour.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kolvo {

struct LocalTime {
    std::tm fields{};  // local broken-down time, the zone's daylight-saving rules applied
    std::int64_t epochSeconds = 0;  // the same instant in whole seconds since 1970-01-01 UTC
    std::int32_t nanosecond = 0;    // position within that second, 0 to 999999999
};

// The wall clock now, in the local time zone as the system sets it at this
// moment: a zone changed while the program runs counts from the next call on.
LocalTime localTimeNow();

// The local broken-down time at `epochSeconds` (seconds since 1970-01-01 UTC),
// by the same zone and conversion as localTimeNow: what the clock will read then.
// The zone may be the one the last localTimeNow call found: this call need not
// look it up again.
std::tm localFieldsAt(std::int64_t epochSeconds);

// A clock that never goes back and ignores changes to the wall clock.
std::chrono::nanoseconds steadyNow();

// Sleeps for `duration` measured on the steady clock (resumes after interruptions).
void sleepFor(std::chrono::nanoseconds duration);

}  // namespace kolvo

// The horn's clock against this machine's: the Date header of the horn's
// answer to --try, and the INFO line when the two differ by more than a bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_logger.hpp"

namespace kolvo {

// Past this many seconds apart, one of the clocks is off. The header counts
// whole seconds and the answer takes its time on the way: a few seconds
// apart are no fault.
inline constexpr std::int64_t kClockDifferenceBound = 30;

// The instant (seconds since 1970-01-01 UTC) that an HTTP Date header names
// in its one current form, "Sun, 06 Nov 1994 08:49:37 GMT"; nothing for any
// other text, such as an impossible date or the obsolete forms.
std::optional<std::int64_t> httpDateSeconds(std::string_view text);

// An instant written the same way.
std::string httpDateText(std::int64_t epochSeconds);

// When `dateHeader` names an instant more than kClockDifferenceBound seconds
// from `localNow` (seconds since 1970-01-01 UTC, read as the answer came),
// the INFO line "One of the two clocks is off by <amount>" (seconds under a
// minute, else to the nearest minute: "3 min", "2 h 1 min") with "Horn's Date",
// "This machine" (the same form) and "What to do", and last "Horn" with
// `hornLabel` when it is not empty. Nothing otherwise, nor for a header that
// is missing or does not read as a date.
void logClockDifference(std::string_view dateHeader, std::int64_t localNow,
                        const ConsoleLogger& log, const std::string& hornLabel = {});

}  // namespace kolvo

// How long one horn request may take, and what follows from it: the time a
// stop may take and how long the service managers are told to wait for it.
// The deadline itself is kept by the HTTP client (horn/http_client.hpp).
#pragma once

#include <chrono>

namespace kolvo {

// One deadline for a whole horn request, every redirect hop and the Digest
// exchange included.
inline constexpr std::chrono::seconds kRequestTimeLimit{60};

// Once a stop is asked for, no new request starts: the stop waits for the
// request under way (kRequestTimeLimit at most), the rest of its pass (a
// second at most) and the last log line. deploy/kolvo.service says
// TimeoutStopSec= this; the Windows service asks the manager for this wait.
inline constexpr std::chrono::seconds kStopTimeLimit = kRequestTimeLimit + std::chrono::seconds(10);

}  // namespace kolvo

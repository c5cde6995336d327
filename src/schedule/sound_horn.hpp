// One horn request: GET the horn's URL through the Digest layer, log the outcome.
#pragma once

#include <optional>
#include <string>

#include "console/console_logger.hpp"
#include "horn/transport.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {

// Every line of the request carries the argument "Horn" with the horn's
// label when it has one (horn_list.hpp), last.
void soundHorn(const HornTarget& horn, const std::string& timeOfDay, const ConsoleLogger& log);
// The same over a given transport (tests, kolvo-check); gives back the logged
// failure of the request, if one came from the client.
std::optional<RequestFailure> soundHorn(const HornTarget& horn, const std::string& timeOfDay,
                                        const ConsoleLogger& log, Transport& transport);

}  // namespace kolvo

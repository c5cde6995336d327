// One horn request: GET the configured URL through the Digest layer, log the outcome.
#pragma once

#include <optional>
#include <string>

#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "horn/transport.hpp"

namespace kolvo {

void soundHorn(const config& conf, const std::string& timeOfDay, const ConsoleLogger& log);
// The same over a given transport (tests, kolvo-check); gives back the logged
// failure of the request, if one came from the client.
std::optional<RequestFailure> soundHorn(const config& conf, const std::string& timeOfDay,
                                        const ConsoleLogger& log, Transport& transport);

}  // namespace kolvo

// One horn request: GET the horn's URL through the Digest layer, log the outcome.
#pragma once

#include <chrono>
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

// Opens the connection of the horn's next request, due in `due`, ahead of it
// (Transport::warm): the request soundHorn sends first, which the same
// transport then sends on it. Nothing for an address that does not parse (its
// request fails as it would).
void warmHorn(const HornTarget& horn, std::chrono::milliseconds due);
void warmHorn(const HornTarget& horn, std::chrono::milliseconds due, Transport& transport);

}  // namespace kolvo

// What kolvo says about a configuration once it is loaded, at start and after
// each reload: the kolvo-check findings that keep a horn from sounding (their
// ERROR lines, from the same code) and, when nothing at all can sound in the
// coming year, "No horn can sound" (the verdict of findings/horn_verdict.hpp,
// the same as kolvo-check's). A file that sounds as written adds no line.
#pragma once

#include <cstdint>
#include <string>

#include "app/reload/config_reload.hpp"
#include "console/console_logger.hpp"
#include "findings/horn_verdict.hpp"
#include "schedule/local_zone.hpp"

namespace kolvo {

// What `loaded` comes to for the horn, as of `now` (seconds since 1970-01-01
// UTC) in `zone`: noHornCause of it is empty when a horn can sound.
HornOutlook hornOutlook(const LoadedFile& loaded, const LocalZone& zone, std::int64_t now);

// Logs the error findings for `loaded` (read from `path`), then the "No horn
// can sound" line when a cause holds.
void logStartUpCheck(const std::string& path, const LoadedFile& loaded, const LocalZone& zone,
                     std::int64_t now, const ConsoleLogger& log);

}  // namespace kolvo

// --try over the horns of a file: every request sent at once, each horn's
// lines kept together and shown in list order, then how many sounded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/log_layout.hpp"
#include "horn/transport.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {

// Where each horn's requests go: a transport of its own from `own` (tests
// give each horn a fake of its own), else all through `shared`, which must
// take exchanges from several threads at once (the process-wide one does).
struct TryTransports {
    Transport& shared;
    std::function<std::unique_ptr<Transport>()> own = {};
};

// Tries `horns` and logs through a logger made with `logger`; true when every
// one answered 200, false for none. One horn is tried as tryHorn does, through
// `shared`, its lines as they come. Several: the line "Trying N horns: one
// request each, all at once", then each horn's request on a thread of its own
// (sendTry); the lines of each horn are held until it is done and written
// together, horn after horn in list order, each line with the argument "Horn";
// last "K of N horns sounded" (INFO when all did, else ERROR) with one
// argument for each horn, its label and "sounded" or "did not sound". The held
// lines go to `logger.output` (standard output when it is null).
bool tryHorns(const std::vector<HornTarget>& horns, const std::string& timeOfDay,
              const LoggerSettings& logger, const TryTransports& transports,
              const std::function<std::int64_t()>& wallClock);

}  // namespace kolvo

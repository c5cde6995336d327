#include "check/local_zone.hpp"

#include "common/local_clock.hpp"

namespace kolvo {
namespace {

// The zone the schedule reads its clock through, so the plan shows what the
// program will see.
class MachineZone : public LocalZone {
  public:
    std::tm at(std::int64_t epochSeconds) const override { return localFieldsAt(epochSeconds); }
};

}  // namespace

const LocalZone& machineZone() {
    static const MachineZone zone;
    return zone;
}

std::int64_t epochSecondsNow() {
    return localTimeNow().epochSeconds;
}

}  // namespace kolvo

#include "schedule/local_zone.hpp"

#include <algorithm>

#include "common/local_clock.hpp"
#include "schedule/calendar.hpp"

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

std::int64_t utcOffsetAt(const LocalZone& zone, std::int64_t epochSeconds) {
    return localSeconds(zone.at(epochSeconds)) - epochSeconds;
}

bool steadyOffsetAround(const std::chrono::year_month_day& date, const LocalZone& zone) {
    // Wide enough to hold every probe instantsAt makes for this date, whatever the offset.
    const std::int64_t midnight = localSeconds(date);
    return utcOffsetAt(zone, midnight - 3 * kSecondsPerDay) ==
           utcOffsetAt(zone, midnight + 4 * kSecondsPerDay);
}

std::vector<std::int64_t> instantsAt(const std::chrono::year_month_day& date, int secondOfDay,
                                     const LocalZone& zone) {
    const std::int64_t wanted = localSeconds(date) + secondOfDay;
    // The zone's offsets a day before and a day after: a change of offset
    // around this time (daylight saving, a change of the zone's rules) shows as
    // two offsets. Each one that maps back onto the wanted reading gives an instant.
    std::vector<std::int64_t> found;
    for (const std::int64_t probe : {wanted - kSecondsPerDay, wanted + kSecondsPerDay}) {
        const std::int64_t candidate = wanted - utcOffsetAt(zone, probe);
        if (localSeconds(zone.at(candidate)) == wanted &&
            std::find(found.begin(), found.end(), candidate) == found.end()) {
            found.push_back(candidate);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace kolvo

/*
 * Gives the local time of an instant through the POSIX call localtime_r, behind one shared zone
 * object.
 */
#include <ctime>

#include "check/local_zone.hpp"

namespace kolvo {
namespace {

class PosixZone : public LocalZone {
  public:
    std::tm at(std::int64_t epochSeconds) const override {
        const auto seconds = static_cast<time_t>(epochSeconds);
        std::tm fields{};
        // Writes into the caller's own fields, so calls from several threads share no result
        // buffer.
        localtime_r(&seconds, &fields);
        return fields;
    }
};

}  // namespace

const LocalZone& machineZone() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const PosixZone zone;
    return zone;
}

}  // namespace kolvo

#include "check/local_zone.hpp"

#include <chrono>

namespace kolvo {

std::int64_t epochSecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace kolvo

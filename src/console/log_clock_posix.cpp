#include <time.h>

#include "console/log_clock.hpp"

namespace kolvo {

std::tm logClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    return fields;
}

}  // namespace kolvo

/*
 * Debounces a file stamp: each new differing stamp restarts the wait, and a return to the loaded
 * stamp cancels it.
 */
#include "app/reload/config_watch.hpp"

namespace kolvo {

bool ConfigWatch::settledChange(const FileStamp& now, std::chrono::nanoseconds steady) {
    if (now == seen_) {
        moving_.reset();
        return false;
    }
    if (!moving_ || *moving_ != now) {
        moving_ = now;
        since_ = steady;
        return false;
    }
    // A change first seen at 10.0 s passes from 11.75 s on.
    return steady - since_ >= kSettleTime - kSettleSlack;
}

void ConfigWatch::loaded(const FileStamp& stamp) {
    seen_ = stamp;
    moving_.reset();
}

}  // namespace kolvo

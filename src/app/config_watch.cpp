/*
 * Reduces a file to a stamp of existence, size and time, and reports a change once a stamp other
 * than the loaded one has held for kSettleTime.
 */
#include "app/config_watch.hpp"

#include <filesystem>
#include <system_error>

namespace kolvo {

FileStamp fileStamp(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code fault;
    const fs::path file = fs::u8path(path);
    const fs::file_status status = fs::status(file, fault);
    if (fault || !fs::exists(status)) {
        return {};
    }
    FileStamp stamp;
    stamp.exists = true;
    // Something that is not a file (a folder of that name) has no size of its own.
    if (fs::is_regular_file(status)) {
        stamp.size = fs::file_size(file, fault);
    }
    const fs::file_time_type modified = fs::last_write_time(file, fault);
    if (!fault) {
        stamp.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    }
    return stamp;
}

bool ConfigWatch::settledChange(const FileStamp& now, std::chrono::nanoseconds steady) {
    if (now == seen_) {
        moving_.reset();
        return false;
    }
    // Each new stamp restarts the wait: changes seen at 10 s and 11 s count from 11 s.
    if (!moving_ || *moving_ != now) {
        moving_ = now;
        since_ = steady;
        return false;
    }
    return steady - since_ >= kSettleTime;
}

// Until this is called, settledChange keeps returning true for a changed file that stays still.
void ConfigWatch::loaded(const FileStamp& stamp) {
    seen_ = stamp;
    moving_.reset();
}

}  // namespace kolvo

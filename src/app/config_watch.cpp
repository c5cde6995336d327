#include "app/config_watch.hpp"

#include <filesystem>
#include <system_error>

namespace kolvo {

FileStamp fileStamp(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code fault;
    const fs::path file = fs::u8path(path);
    FileStamp stamp;
    stamp.size = fs::file_size(file, fault);
    if (fault) {
        return {};
    }
    const fs::file_time_type modified = fs::last_write_time(file, fault);
    if (fault) {
        return {};
    }
    stamp.exists = true;
    stamp.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    return stamp;
}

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
    return steady - since_ >= kSettleTime;
}

void ConfigWatch::loaded(const FileStamp& stamp) {
    seen_ = stamp;
    moving_.reset();
}

}  // namespace kolvo

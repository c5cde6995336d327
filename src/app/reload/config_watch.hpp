// Noticing that config.yaml was changed, without reading it: once a pass the
// loop compares the file's size and modification time with those of the file
// it loaded, and loads it again once a change has kept still for a while, so
// an editor that saves in several writes is read whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kolvo {

// What a look at the file shows. A missing entry is a stamp too
// (exists false), so a file that appears or goes away counts as a change.
struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // the file system's time stamp, in its own unit

    bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` now, its time as fine as the file system keeps it; never fails.
FileStamp fileStamp(const std::string& path);

// How long a changed stamp must stay the same before the file is loaded again:
// the looks of two passes, a second apart each, less what a pass that wakes
// late takes off the first second. A change is thus loaded at the second pass
// after the one that saw it, within 2 s and a pass of the last write.
inline constexpr std::chrono::seconds kSettleTime{2};
inline constexpr std::chrono::milliseconds kSettleSlack{250};

class ConfigWatch {
  public:
    // `loaded`: the stamp taken just before the file was read.
    explicit ConfigWatch(FileStamp loaded) : seen_(loaded) {}

    // Once a pass, with the stamp now and the steady clock: true when the
    // stamp differs from the one last loaded and has not changed for
    // kSettleTime (less kSettleSlack). Then the caller loads the file and calls
    // loaded(). Called while a read is under way too, so a save meanwhile is
    // seen and its time kept.
    bool settledChange(const FileStamp& now, std::chrono::nanoseconds steady);

    // The steady clock at the look that first saw the stamp that differs from
    // the one last loaded (the last save seen), or nothing when none does.
    std::optional<std::chrono::nanoseconds> changeSeenAt() const {
        return moving_ ? std::optional(since_) : std::nullopt;
    }

    // The file is read (or tried) with this stamp: a save after it is a change.
    void loaded(const FileStamp& stamp);

  private:
    FileStamp seen_;                   // the stamp of the last load
    std::optional<FileStamp> moving_;  // a different stamp, since `since`
    std::chrono::nanoseconds since_{0};
};

}  // namespace kolvo

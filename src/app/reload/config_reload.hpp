// Loading config.yaml again while the schedule runs: when the file changed and
// kept still (ConfigWatch), or when a reload was asked for. The file is read,
// decoded and judged on a thread of its own, so the schedule serves every
// second meanwhile, and it replaces what runs only when a horn can sound with
// it: an empty, half-saved or broken file never silences the horn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/reload/config_watch.hpp"
#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "schedule/horn_days.hpp"

namespace kolvo {

// A configuration as read from its file, with the stamp taken just before.
struct LoadedFile {
    config conf;
    ConfigFile file;
    FileStamp stamp;
    // On a reload, the steady clock at the pass that first saw the change
    // (or took the request) that led to this read.
    std::chrono::nanoseconds noticed{0};
    // On a reload of a file read whole: its dates, indexed on the loading
    // thread for the verdict, the start-up check and the schedule.
    std::shared_ptr<const HornDays> days;
};

// Reads `path` and decodes it; logs nothing.
LoadedFile readFile(const std::string& path);
// The same with the stamp taken before.
LoadedFile readFile(const std::string& path, const FileStamp& stamp);

// Reads `path` with the lines of a start ("yamlFile.Get", "Unmarshal",
// "Config loaded", "Holidays loaded").
LoadedFile loadFile(const std::string& path, const ConsoleLogger& log);

// Why a file that loaded whole would keep every horn from sounding (the
// start-up check's own verdict, "times is empty"); nothing when one can sound.
using HornVerdict = std::function<std::optional<std::string>(const LoadedFile&)>;

// What a file read again on a reload comes to, when it is not taken: the Why
// of "Config not reloaded". `runningSize` is the size of the file that runs:
// a file that shrank and does not serve may be one an editor is still saving.
std::optional<std::string> whyNotTaken(const LoadedFile& next, std::uintmax_t runningSize,
                                       const HornVerdict& verdict);

// What a file that is taken writes after its "Config loaded" (the start-up
// check), to the logger it is given.
using TakenLines = std::function<void(const LoadedFile&, const ConsoleLogger&)>;

class ConfigReload {
  public:
    // `loaded`: the file that runs. `verdict` and `taken` run on the loading thread.
    ConfigReload(std::string path, const LoadedFile& loaded, HornVerdict verdict,
                 TakenLines taken = {});
    // Drops a load under way: its lines are never written. Waits only for the
    // step of it under way (reading, decoding, judging), never for the rest.
    ~ConfigReload();
    ConfigReload(const ConfigReload&) = delete;
    ConfigReload& operator=(const ConfigReload&) = delete;

    // Once a pass, never waiting long. Looks at the file's stamp every time,
    // a read under way or not. When the file changed and kept still, or
    // `asked`, and no read is under way: logs "Loading config.yaml again"
    // with Why ("the file changed", "a reload was asked for") and starts
    // reading it on a thread of its own. A change seen or a reload asked for
    // while a read is under way is read next, once that read is judged (a
    // change once it kept still). The read's lines are held and written by
    // the poll that finds it judged: for a file that is taken the lines of a
    // start, and the file is returned (by the poll that started a small
    // file's read, else a later one); for one that is not its "yamlFile.Get"
    // or "Unmarshal" line and the error line "Config not reloaded" with Why,
    // and the caller keeps what runs. A file returned carries in `noticed`
    // the earliest pass that saw its save or took the request that led to it.
    std::optional<LoadedFile> poll(std::chrono::nanoseconds steady, bool asked,
                                   const ConsoleLogger& log);

    // Whether a file is being read now.
    bool loading() const { return pending_.valid(); }

  private:
    struct Read;  // shared with the loading thread

    void start(std::chrono::nanoseconds noticed, bool asked, const ConsoleLogger& log);
    std::optional<LoadedFile> finish(std::chrono::nanoseconds wait, const ConsoleLogger& log);

    std::string path_;
    ConfigWatch watch_;
    std::uintmax_t runningSize_;
    HornVerdict verdict_;
    TakenLines taken_;
    // The load under way: the file and whether it is taken.
    std::future<std::pair<LoadedFile, bool>> pending_;
    std::shared_ptr<Read> read_;
    std::optional<std::chrono::nanoseconds> askedAt_;  // a reload asked for, not yet started
    std::chrono::nanoseconds noticed_{0};              // of the load under way
};

// How long the poll that starts a read waits for it: a file of usual size is
// taken in the same pass, a large one at a later pass.
inline constexpr std::chrono::milliseconds kReadWaitInPass{200};

}  // namespace kolvo

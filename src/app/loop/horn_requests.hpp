// The horn requests of the schedule loop, off the loop's thread: at a match
// every horn's requests start together, each horn on a thread of its own, and
// the loop goes on at once. A horn that waits out its whole request time limit
// holds up neither the other horns nor the next seconds; only its own next
// time, which finds it still busy, goes without.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console_logger.hpp"
#include "schedule/horn_list.hpp"

namespace kolvo {

// What a match does for one horn: soundHorn in the program.
using HornAction = std::function<void(const HornTarget& horn, const std::string& timeOfDay,
                                      const ConsoleLogger& log)>;

// What a horn time a little ahead does for one horn: opens its connection,
// so that its request leaves on it (warmHorn in the program).
using HornWarm = std::function<void(const HornTarget& horn)>;

// How long before a horn time its horns' connections are asked for. The
// transport opens each later, no earlier than its device can be trusted to
// keep an idle connection open (curl_transport.hpp).
inline constexpr std::chrono::seconds kWarmLead{2};

// Where the requests run: each horn's on a thread of its own (the program),
// or on the caller's thread, one after another, before start() returns (tests
// on a fake clock, where a request's time is the clock's).
enum class RequestThreads { kOwn, kCaller };

// Which horn of a list is which across lists (a reload): its name and its
// address, and for horns alike in both, the how-manieth of them it is. A horn
// moved in the list, or given a name-less neighbour, stays itself; a horn
// whose address or name changed is a new one. Read from the settings as written.
std::vector<std::string> hornKeys(const std::vector<HornTarget>& horns);

class HornRequests {
  public:
    // `stopAsked` is asked before every request and by stopRequested(), from
    // the loop's thread and the requests' own, never two at a time.
    // `warm`, if given, is what warmUp does for each horn.
    HornRequests(HornAction action, const ConsoleLogger& log, std::function<bool()> stopAsked,
                 RequestThreads threads = RequestThreads::kOwn, HornWarm warm = {});
    ~HornRequests();  // finish()
    HornRequests(const HornRequests&) = delete;
    HornRequests& operator=(const HornRequests&) = delete;

    // Starts, for each of `horns`, `count` requests at `timeOfDay`, one after
    // another (a time listed twice), all horns together, and returns. Gives
    // back the horns whose earlier requests still run (hornKeys says which
    // those are, across lists): they get none of these. Once a stop is asked
    // for, nothing starts, here or in a horn's remaining requests.
    std::vector<HornTarget> start(const std::vector<HornTarget>& horns,
                                  const std::string& timeOfDay, std::size_t count);

    // Opens the connections of `horns` for a horn time kWarmLead ahead, on
    // the caller's thread (each returns at once); nothing once a stop is
    // asked for. A horn busy now is warmed too: its request may well be over
    // by then.
    void warmUp(const std::vector<HornTarget>& horns);

    // Whether a stop is asked for (`stopAsked`); true from then on.
    bool stopRequested();

    // Waits for every request under way, each bounded by its own deadline.
    // Requests not yet started start only if no stop is asked for meanwhile.
    void finish();

    // Waits until at most `running` horns have requests under way (tests).
    void waitUntilRunning(std::size_t running);

  private:
    struct Job {
        std::thread thread;
        bool done = false;
    };

    void run(const HornTarget& horn, const std::string& timeOfDay, std::size_t count);
    void joinFinished();  // with lock_ held

    HornAction action_;
    const ConsoleLogger& log_;
    std::function<bool()> stopAsked_;
    RequestThreads threads_;
    HornWarm warm_;

    std::mutex stopLock_;  // one question to stopAsked_ at a time
    bool stopped_ = false;

    std::mutex lock_;  // guards jobs_
    std::condition_variable jobDone_;
    std::map<std::string, Job> jobs_;  // by hornKeys
};

}  // namespace kolvo

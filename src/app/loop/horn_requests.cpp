/*
 * Runs each horn's requests on a thread of its own, or on the caller's, and keeps in jobs_,
 * guarded by lock_, which horns still have some under way. start() joins the threads that ended,
 * refuses horns whose key is still in jobs_ and gives the others a thread, which marks its job
 * done at the end. finish() waits for those marks and joins; the destructor calls it, so that no
 * thread is left using the members.
 */
#include "app/loop/horn_requests.hpp"

#include <utility>

#include "config/horn_keys.hpp"

namespace kolvo {

std::vector<std::string> hornKeys(const std::vector<HornTarget>& horns) {
    std::map<std::string, std::size_t> seen;
    std::vector<std::string> keys;
    keys.reserve(horns.size());
    for (const HornTarget& horn : horns) {
        // A name or an address may hold any character but NUL between them.
        std::string key = horn.name + '\0' + horn.setting(kHornUrl);
        // Counts from 0: two horns alike in name and address get keys ending in "0" and "1".
        const std::size_t occurrence = seen[key]++;
        keys.push_back(key + '\0' + std::to_string(occurrence));
    }
    return keys;
}

HornRequests::HornRequests(HornAction action, const ConsoleLogger& log,
                           std::function<bool()> stopAsked, RequestThreads threads, HornWarm warm)
    : action_(std::move(action)),
      log_(log),
      stopAsked_(std::move(stopAsked)),
      threads_(threads),
      warm_(std::move(warm)) {}

HornRequests::~HornRequests() {
    finish();
}

bool HornRequests::stopRequested() {
    const std::lock_guard hold(stopLock_);
    // Once true, the answer is kept and stopAsked_ is not called again; without a stopAsked_ it
    // stays false.
    if (!stopped_ && stopAsked_) {
        stopped_ = stopAsked_();
    }
    return stopped_;
}

void HornRequests::warmUp(const std::vector<HornTarget>& horns) {
    if (!warm_ || stopRequested()) {
        return;
    }
    for (const HornTarget& horn : horns) {
        warm_(horn);
    }
}

void HornRequests::run(const HornTarget& horn, const std::string& timeOfDay, std::size_t count) {
    for (std::size_t i = 0; i < count && !stopRequested(); ++i) {
        action_(horn, timeOfDay, log_);
    }
}

void HornRequests::joinFinished() {
    for (auto job = jobs_.begin(); job != jobs_.end();) {
        if (job->second.done) {
            // Joining under lock_ cannot deadlock: the thread set done under the same lock and
            // needs it no more.
            job->second.thread.join();
            job = jobs_.erase(job);
        } else {
            ++job;
        }
    }
}

std::vector<HornTarget> HornRequests::start(const std::vector<HornTarget>& horns,
                                            const std::string& timeOfDay, std::size_t count) {
    std::vector<HornTarget> busy;
    if (threads_ == RequestThreads::kCaller) {
        for (const HornTarget& horn : horns) {
            run(horn, timeOfDay, count);
        }
        return busy;
    }
    if (stopRequested()) {
        return busy;
    }
    const std::vector<std::string> keys = hornKeys(horns);
    const std::lock_guard hold(lock_);
    joinFinished();
    for (std::size_t i = 0; i < horns.size(); ++i) {
        if (jobs_.contains(keys[i])) {
            busy.push_back(horns[i]);
            continue;
        }
        Job& job = jobs_[keys[i]];
        job.thread = std::thread([this, horn = horns[i], timeOfDay, count, key = keys[i]] {
            run(horn, timeOfDay, count);
            // start() holds lock_ until its loop ends, so even a thread that finishes at once
            // finds its job complete, with job.thread assigned.
            const std::lock_guard done(lock_);
            jobs_.at(key).done = true;
            jobDone_.notify_all();
        });
    }
    return busy;
}

void HornRequests::finish() {
    std::unique_lock hold(lock_);
    jobDone_.wait(hold, [this] {
        for (const auto& [key, job] : jobs_) {
            if (!job.done) {
                return false;
            }
        }
        return true;
    });
    // The wait returns with lock_ held and each job done, so this empties jobs_.
    joinFinished();
}

void HornRequests::waitUntilRunning(std::size_t running) {
    std::unique_lock hold(lock_);
    jobDone_.wait(hold, [this, running] {
        std::size_t under = 0;
        for (const auto& [key, job] : jobs_) {
            under += job.done ? 0 : 1;
        }
        return under <= running;
    });
}

}  // namespace kolvo

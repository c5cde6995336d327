// What a service manager hears from the schedule loop, and what it asks of it.
// The console program installs none: every hook does nothing.
#pragma once

#include <string_view>

namespace kolvo {

class ServiceHooks {
  public:
    virtual ~ServiceHooks() = default;
    // The configuration is loaded and the loop is about to start; `status` says
    // what comes next ("Next horn: Thursday 2026-12-17 08:00:00", or why none can sound).
    virtual void ready(std::string_view status) { (void)status; }
    // What the program does now, when that changed.
    virtual void status(std::string_view text) { (void)text; }
    // At the end of every pass of the loop: the loop is alive (a watchdog ping).
    virtual void passDone() {}
    // Asked before every pass, after each wait and before every horn request
    // (from the requests' threads too, never two at a time): true (and true
    // from then on) ends the loop cleanly once the horn requests under way
    // have finished; no other request starts.
    virtual bool stopRequested() { return false; }
    // Asked once a pass: true loads config.yaml again now (SIGHUP, a parameter-change control).
    virtual bool takeReloadRequest() { return false; }
};

}  // namespace kolvo

// When the horn sounds next, by each date's horn times (holidays, special days,
// the timetable; schedule/horn_days.hpp): what a
// service manager shows of the program ("Next horn: Thursday 2026-12-17 08:00:00").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/loop/schedule_loop.hpp"
#include "app/loop/service_hooks.hpp"
#include "config/config.hpp"
#include "schedule/horn_days.hpp"

namespace kolvo {

// How far ahead the next horn is looked for.
inline constexpr int kNextHornDays = 400;

struct HornStatus {
    // "Next horn: <weekday> <YYYY-MM-DD> <HH:MM:SS>", or why none can sound:
    // "No horn can sound: days and times name no weekday and time of day that can match"
    // "No horn in the coming year: holidays cover every day it would sound" (also
    // when silent special days do)
    std::string text;
    // The local second (localSeconds()) from which the text no longer holds.
    std::int64_t until = 0;
};

class NextHorn {
  public:
    explicit NextHorn(const config& conf);
    // With the dates of the configuration indexed already.
    explicit NextHorn(std::shared_ptr<const HornDays> days);
    // The status after the local second `now` (localSeconds()); a horn at `now`
    // itself is not counted.
    HornStatus after(std::int64_t now) const;

  private:
    std::shared_ptr<const HornDays> days_;
};

// Passes every call on to `manager` and, after each pass, tells it the next
// horn once the one it named is past.
class HornStatusHooks : public ServiceHooks {
  public:
    HornStatusHooks(const config& conf, ServiceHooks& manager, ScheduleClock& clock);
    // The next horn from the clock's time now, what ready() is told.
    std::string statusNow();
    // A configuration loaded again: the manager hears the next horn it gives.
    // `days`: its dates when indexed already (off the loop's thread).
    void configChanged(const config& conf, std::shared_ptr<const HornDays> days = nullptr);
    void ready(std::string_view status) override { manager_.ready(status); }
    void status(std::string_view text) override { manager_.status(text); }
    void passDone() override;
    bool stopRequested() override { return manager_.stopRequested(); }
    bool takeReloadRequest() override { return manager_.takeReloadRequest(); }

  private:
    NextHorn next_;
    ServiceHooks& manager_;
    ScheduleClock& clock_;
    HornStatus shown_;
};

}  // namespace kolvo

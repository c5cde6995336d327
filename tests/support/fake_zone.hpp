// A time zone with offsets set by the test: a fixed offset from UTC, changed at
// given instants (a daylight-saving change, a change of the zone's rules).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <map>

#include "schedule/local_zone.hpp"

namespace kolvo::test {

// Seconds since 1970-01-01 of a date and time read as UTC.
inline std::int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0) {
    const std::chrono::sys_days days{std::chrono::year{year} /
                                     std::chrono::month{static_cast<unsigned>(month)} /
                                     std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + hour * 3600 +
           minute * 60 + second;
}

class FakeZone : public LocalZone {
  public:
    explicit FakeZone(int offsetSeconds = 0) { offsets_[INT64_MIN] = offsetSeconds; }

    // From the instant `at` on, local time is UTC plus `offsetSeconds`.
    FakeZone& change(std::int64_t at, int offsetSeconds) {
        offsets_[at] = offsetSeconds;
        return *this;
    }

    std::tm at(std::int64_t epochSeconds) const override {
        const int offset = std::prev(offsets_.upper_bound(epochSeconds))->second;
        const std::int64_t local = epochSeconds + offset;
        std::int64_t days = local / 86400;
        std::int64_t second = local % 86400;
        if (second < 0) {
            second += 86400;
            --days;
        }
        const std::chrono::sys_days date{std::chrono::days{days}};
        const std::chrono::year_month_day ymd{date};
        std::tm fields{};
        fields.tm_year = static_cast<int>(ymd.year()) - 1900;
        fields.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
        fields.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
        fields.tm_hour = static_cast<int>(second / 3600);
        fields.tm_min = static_cast<int>(second % 3600 / 60);
        fields.tm_sec = static_cast<int>(second % 60);
        fields.tm_wday = static_cast<int>(std::chrono::weekday{date}.c_encoding());
        return fields;
    }

  private:
    std::map<std::int64_t, int> offsets_;
};

}  // namespace kolvo::test

#include "support/zone_rules.hpp"

#include <algorithm>
#include <chrono>

#include "support/utc_calendar.hpp"

namespace kolvo::test {
namespace {

using namespace std::chrono;

constexpr std::int64_t kDay = 86'400;

// The local midnight (as seconds of the local calendar) of the rule's day in `y`.
std::int64_t ruleDay(const ZoneRule& rule, int y) {
    const year_month ym{year{y}, month{rule.month}};
    const weekday wd{rule.weekday};
    sys_days day = rule.week == 5 ? sys_days{ym / wd[last]} : sys_days{ym / wd[rule.week]};
    return day.time_since_epoch().count() * kDay;
}

}  // namespace

std::vector<std::int64_t> ZoneRules::changesIn(int y) const {
    if (daylightOffset == standardOffset) {
        return {};
    }
    std::vector<std::int64_t> changes = {
        ruleDay(daylightStart, y) + daylightStart.time - standardOffset,
        ruleDay(daylightEnd, y) + daylightEnd.time - daylightOffset};
    std::sort(changes.begin(), changes.end());
    return changes;
}

std::int64_t ZoneRules::offsetAt(std::int64_t epochSeconds) const {
    if (daylightOffset == standardOffset) {
        return standardOffset;
    }
    const auto localDay = floor<days>(sys_seconds{seconds(epochSeconds + standardOffset)});
    const int y = static_cast<int>(year_month_day{localDay}.year());
    const std::int64_t start = ruleDay(daylightStart, y) + daylightStart.time - standardOffset;
    const std::int64_t end = ruleDay(daylightEnd, y) + daylightEnd.time - daylightOffset;
    const bool daylight = start < end ? (epochSeconds >= start && epochSeconds < end)
                                      : (epochSeconds < end || epochSeconds >= start);
    return daylight ? daylightOffset : standardOffset;
}

std::tm ZoneRules::fieldsAt(std::int64_t epochSeconds) const {
    const std::int64_t offset = offsetAt(epochSeconds);
    std::tm tm = utcFields(epochSeconds + offset);
    tm.tm_isdst = offset != standardOffset ? 1 : 0;
    return tm;
}

const std::vector<ZoneRules>& realZoneRules() {
    static const std::vector<ZoneRules> zones = {
        // CET-1CEST,M3.5.0,M10.5.0/3
        {"Europe/Berlin", 3600, 7200, {3, 5, 0, 2 * 3600}, {10, 5, 0, 3 * 3600}},
        // EST5EDT,M3.2.0,M11.1.0
        {"America/New_York", -5 * 3600, -4 * 3600, {3, 2, 0, 2 * 3600}, {11, 1, 0, 2 * 3600}},
        // <+1030>-10:30<+11>-11,M10.1.0,M4.1.0: forward and back by half an hour
        {"Australia/Lord_Howe",
         10 * 3600 + 1800,
         11 * 3600,
         {10, 1, 0, 2 * 3600},
         {4, 1, 0, 2 * 3600}},
        // JST-9
        {"Asia/Tokyo", 9 * 3600, 9 * 3600, {}, {}},
    };
    return zones;
}

}  // namespace kolvo::test

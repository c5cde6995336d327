// The zone rules the schedule tests run on agree with the system's zone
// database, at every hour of the simulated year and around each change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/fake_schedule_clock.hpp"
#include "support/zone_rules.hpp"

namespace kolvo {
namespace {

// Sets TZ for the life of the object and puts the old value back.
class ZoneEnvironment {
  public:
    explicit ZoneEnvironment(const std::string& zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ZoneEnvironment() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

TEST(ZoneRules, AgreeWithTheSystemZoneDatabase) {
    for (const test::ZoneRules& zone : test::realZoneRules()) {
        const ZoneEnvironment environment(zone.name);
        std::vector<std::int64_t> instants;
        for (std::int64_t t = test::utcSeconds(2025, 1, 1, 0, 0, 0);
             t < test::utcSeconds(2026, 1, 1, 0, 0, 0); t += 3600) {
            instants.push_back(t);
        }
        for (const std::int64_t change : zone.changesIn(2025)) {
            instants.insert(instants.end(), {change - 1, change, change + 1800});
        }
        ASSERT_EQ(zone.changesIn(2025).size(),
                  zone.daylightOffset != zone.standardOffset ? 2u : 0u);
        for (const std::int64_t t : instants) {
            const time_t seconds = static_cast<time_t>(t);
            std::tm system{};
            ASSERT_NE(localtime_r(&seconds, &system), nullptr);
            const std::tm ours = zone.fieldsAt(t);
            ASSERT_EQ(ours.tm_year, system.tm_year) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_yday, system.tm_yday) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_mon, system.tm_mon) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_mday, system.tm_mday) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_wday, system.tm_wday) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_hour, system.tm_hour) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_min, system.tm_min) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_sec, system.tm_sec) << zone.name << " " << t;
            ASSERT_EQ(ours.tm_isdst, system.tm_isdst) << zone.name << " " << t;
        }
    }
}

}  // namespace
}  // namespace kolvo

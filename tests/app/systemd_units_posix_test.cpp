#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/request_time_limit.hpp"

namespace kolvo {
namespace {

// The systemd units as deploy/ holds them: the plain one and the template of
// kolvo@NAME, checked against the program and against each other.

// The test data path is <source>/tests/app/data: the units lie in <source>/deploy.
std::string deployed(const std::string& name) {
    const std::string data = KOLVO_TEST_DATA;
    return data.substr(0, data.rfind("/tests/")) + "/deploy/" + name;
}

// The unit's values of `key` ("TimeoutStopSec="), in the order written.
std::vector<std::string> valuesOf(const std::string& unitPath, const std::string& key) {
    std::ifstream unit(unitPath);
    std::vector<std::string> values;
    for (std::string line; std::getline(unit, line);) {
        if (line.rfind(key, 0) == 0) {
            values.push_back(line.substr(key.size()));
        }
    }
    return values;
}

TEST(StopTime, EverySystemdUnitGivesTheStopTheTimeKolvoKeepsTo) {
    for (const std::string name : {"kolvo.service", "kolvo@.service"}) {
        const std::string unit = deployed(name);
        ASSERT_TRUE(std::ifstream(unit).good()) << unit;
        EXPECT_EQ(valuesOf(unit, "TimeoutStopSec="),
                  std::vector<std::string>{std::to_string(kStopTimeLimit.count())})
            << name;
    }
}

// The clock's synchronization status is read with clock_adjtime (adjtimex)
// and no modes: the filter lets that call through, and the kernel lets it
// set the clock only with CAP_SYS_TIME, which the empty bounding set keeps
// out. ProtectClock= would filter the read too; the calls that can only set
// the clock stay filtered.
TEST(ClockSandbox, TheUnitLetsTheClockBeReadButNeverSet) {
    const std::string unit = deployed("kolvo.service");
    EXPECT_EQ(valuesOf(unit, "CapabilityBoundingSet="), std::vector<std::string>{""});
    EXPECT_EQ(valuesOf(unit, "NoNewPrivileges="), std::vector<std::string>{"yes"});
    EXPECT_EQ(valuesOf(unit, "ProtectClock="), std::vector<std::string>{});
    EXPECT_EQ(valuesOf(unit, "SystemCallFilter="),
              (std::vector<std::string>{"@system-service", "clock_adjtime adjtimex"}));
}

// A unit's lines from its first section on: the comment block above it is
// the file's own introduction.
std::vector<std::string> sectionLines(const std::string& path) {
    std::ifstream unit(path);
    std::vector<std::string> lines;
    bool inSection = false;
    for (std::string line; std::getline(unit, line);) {
        inSection = inSection || (!line.empty() && line.front() == '[');
        if (inSection) {
            lines.push_back(line);
        }
    }
    return lines;
}

// kolvo@.service is kolvo.service with the instance's folder and name: every
// other line, the hardening, watchdog, stop time and reload included, and
// every comment between them is the same, in the same order.
TEST(TemplateUnit, IsThePlainUnitWithTheInstancesFolderAndNameAlone) {
    const std::map<std::string, std::string> instanceLines = {
        {"Description=Kolvo System: sounds the networked horn on its weekly timetable",
         "Description=Kolvo System (%i): the weekly horn timetable in /etc/kolvo/%i"},
        {"WorkingDirectory=/etc/kolvo", "WorkingDirectory=/etc/kolvo/%i"},
    };
    const std::vector<std::string> plain = sectionLines(deployed("kolvo.service"));
    const std::vector<std::string> instance = sectionLines(deployed("kolvo@.service"));
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(instance.size(), plain.size());
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto own = instanceLines.find(plain[i]);
        if (own != instanceLines.end()) {
            EXPECT_EQ(instance[i], own->second) << "line " << i;
            ++replaced;
        } else {
            EXPECT_EQ(instance[i], plain[i]) << "line " << i;
        }
    }
    EXPECT_EQ(replaced, instanceLines.size());
}

}  // namespace
}  // namespace kolvo

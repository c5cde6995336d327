/*
 * Reads the two systemd units under deploy as plain text and checks that each sets its stop
 * timeout exactly once, to the count of kStopTimeLimit.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/request_time_limit.hpp"

namespace kolvo {
namespace {

// The test data path is <source>/tests/app/data: the units lie in <source>/deploy.
std::string deployed(const std::string& name) {
    const std::string data = KOLVO_TEST_DATA;
    // The last "/tests/" is cut, so a checkout at /home/tests/kolvo still yields its own root.
    return data.substr(0, data.rfind("/tests/")) + "/deploy/" + name;
}

// The unit's TimeoutStopSec= values, in the order written.
std::vector<std::string> stopTimeouts(const std::string& unitPath) {
    std::ifstream unit(unitPath);
    std::vector<std::string> values;
    const std::string key = "TimeoutStopSec=";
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
        // Comparing the whole list makes a missing or a repeated key fail, as well as a wrong
        // value.
        EXPECT_EQ(stopTimeouts(unit),
                  std::vector<std::string>{std::to_string(kStopTimeLimit.count())})
            << name;
    }
}

}  // namespace
}  // namespace kolvo

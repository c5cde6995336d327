#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/request_time_limit.hpp"

namespace kolvo {
namespace {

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

TEST(StopTime, TheSystemdUnitGivesTheStopTheTimeKolvoKeepsTo) {
    // The test data path is <source>/tests/app/data: the unit lies in <source>/deploy.
    const std::string data = KOLVO_TEST_DATA;
    const std::string unit = data.substr(0, data.rfind("/tests/")) + "/deploy/kolvo.service";
    ASSERT_TRUE(std::ifstream(unit).good()) << unit;
    EXPECT_EQ(stopTimeouts(unit), std::vector<std::string>{std::to_string(kStopTimeLimit.count())});
}

}  // namespace
}  // namespace kolvo

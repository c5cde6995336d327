#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kolvo {
namespace {

std::string deployed(const std::string& name) {
    const std::string data = KOLVO_TEST_DATA;
    return data.substr(0, data.rfind("/tests/")) + "/deploy/" + name;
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

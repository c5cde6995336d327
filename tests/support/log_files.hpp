// A folder of log files for the tests of their rotation: kolvo.log and five
// kept files with texts of their own, and the check that none of them was lost.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "console/log_file.hpp"

namespace kolvo::test {

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file of the folder by name, with its text.
inline std::map<std::string, std::string> filesIn(const std::filesystem::path& folder) {
    std::map<std::string, std::string> found;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder)) {
        found[entry.path().filename().string()] = fileText(entry.path());
    }
    return found;
}

// kolvo.log holding "live\r\n", kolvo.<n>.log holding "kept <n>\r\n".
inline void fillLogFolder(const std::filesystem::path& live) {
    for (int n = 1; n <= kKeptLogFiles; ++n) {
        std::ofstream(keptLogPath(live, n), std::ios::binary) << "kept " << n << "\r\n";
    }
    std::ofstream(live, std::ios::binary) << "live\r\n";
}

// After a rotation that failed: each kept text still there once, under
// whatever name, and kolvo.log holding `live`.
inline void expectNoLogLost(const std::map<std::string, std::string>& files,
                            const std::string& live) {
    const auto found = files.find("kolvo.log");
    ASSERT_NE(found, files.end());
    EXPECT_EQ(found->second, live);
    std::multiset<std::string> texts;
    for (const auto& [name, text] : files) {
        texts.insert(text);
    }
    for (int n = 1; n <= kKeptLogFiles; ++n) {
        EXPECT_EQ(texts.count("kept " + std::to_string(n) + "\r\n"), 1u) << n;
    }
    EXPECT_EQ(files.count("kolvo.0.log"), 0u);
}

// After the rotation that then worked: live (with what came since) is
// kolvo.1.log, kept 1 to 4 moved on, kept 5 gone.
inline std::map<std::string, std::string> rotatedLogFolder(const std::string& live) {
    std::map<std::string, std::string> files = {{"kolvo.1.log", live}};
    for (int n = 1; n < kKeptLogFiles; ++n) {
        files[keptLogPath("kolvo.log", n + 1).string()] = "kept " + std::to_string(n) + "\r\n";
    }
    return files;
}

}  // namespace kolvo::test

// The file's findings where a link or the folder's path is the cause: a
// config.yaml link to nothing, and a folder whose path keeps kolvo from
// taking its lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "findings/file_findings.hpp"
#include "findings/finding_text.hpp"
#include "findings/horn_verdict.hpp"
#include "support/temp_folder.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;
using test::describe;

class LinkedFile : public ::testing::Test {
  protected:
    std::string findings(const fs::path& path) {
        config conf;
        const ConfigFile file = conf.load(path.string());
        readFault_ = file.readFault;
        return describe(
            findFileProblems(path.string(), conf, file.bytes, file.clean(), file.readFault));
    }

    test::TempFolder temp_{"kolvo-link-"};
    fs::path folder_ = temp_.path();
    ReadFault readFault_ = ReadFault::kNone;
};

TEST_F(LinkedFile, ALinkToNothingNamesTheLinkAndItsMissingTarget) {
    for (const fs::path& target : {fs::path("shared/a.yaml"), folder_ / "gone" / "b.yaml"}) {
        SCOPED_TRACE(target);
        fs::remove(folder_ / "config.yaml");
        fs::create_symlink(target, folder_ / "config.yaml");
        const fs::path missing = (folder_ / target).lexically_normal();
        EXPECT_EQ(findings(folder_ / "config.yaml"),
                  "ERROR File is a link to a file that is not there | File: " +
                      (folder_ / "config.yaml").string() + " | Link to: " + missing.string() +
                      " | Write: put the file where the link points, or point the link at the "
                      "file\n");
        EXPECT_EQ(readFault_, ReadFault::kDanglingLink);
        HornOutlook outlook;
        outlook.file = HornOutlook::FileState::kDanglingLink;
        const std::optional<NoHornCause> cause = noHornCause(outlook);
        ASSERT_TRUE(cause);
        EXPECT_EQ(cause->why, "config.yaml is a link to a file that is not there");
    }
    // Nothing at all stays a file not found.
    fs::remove(folder_ / "config.yaml");
    EXPECT_TRUE(findings(folder_ / "config.yaml").starts_with("ERROR File not found"));
    EXPECT_EQ(readFault_, ReadFault::kMissing);
}

// A folder whose path is longer than the system takes keeps kolvo from taking
// its lock (it ends with exit status 2): kolvo-check says so by the same rule.
TEST_F(LinkedFile, AFolderPathTooLongForTheLockIsAFindingAndAnOrdinaryOneIsNot) {
    std::ofstream(folder_ / "config.yaml") << "times: []\n";
    EXPECT_EQ(lockFinding((folder_ / "config.yaml").string()), std::nullopt);

    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    for (int depth = 0; depth < 45; ++depth) {
        const std::string step(99, 'd');
        fs::create_directory(step);
        ASSERT_EQ(::chdir(step.c_str()), 0);  // step by step: the whole path is too long
    }
    std::ofstream("config.yaml") << "times: []\n";
    const std::optional<Finding> finding = lockFinding("config.yaml");
    // Removed from the inside out, as no path reaches the deepest folder whole.
    fs::remove("config.yaml");
    for (int depth = 0; depth < 45; ++depth) {
        ASSERT_EQ(::chdir(".."), 0);
        fs::remove(std::string(99, 'd'));
    }
    fs::current_path(before);
    ASSERT_TRUE(finding);
    const std::string text = describe({*finding});
    EXPECT_TRUE(text.starts_with("ERROR Kolvo cannot take its lock and does not run | Why: "))
        << text;
    EXPECT_TRUE(text.ends_with(": File name too long\n")) << text;
}

}  // namespace
}  // namespace kolvo

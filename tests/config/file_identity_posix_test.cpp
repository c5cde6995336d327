// The identity the lock counts by: the real file, whatever path leads to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/file_identity.hpp"
#include "support/temp_folder.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder with two subfolders, a and b, and one real file, a/config.yaml.
// The tests add their own links on top, mostly in b, so that a path given in one folder has to
// come out in the other.
class RealFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(top_ / "a");
        fs::create_directories(top_ / "b");
        // The stream is a temporary, so the file is closed and flushed by the end of this
        // statement, before a test looks at it.
        std::ofstream(top_ / "a" / "config.yaml") << "times: []\n";
    }

    // Must stay declared above top_, which is initialised from it. The expected paths are built
    // from top_ and compared as they stand, so top_ itself must have no link in it.
    test::TempFolder temp_{"kolvo-real-"};
    fs::path top_ = temp_.path();
};

TEST_F(RealFileTest, EveryLinkOnTheWayIsFollowedWhetherTheFileExistsOrNot) {
    fs::create_symlink(top_ / "a" / "config.yaml", top_ / "b" / "absolute.yaml");
    // A relative target is read from the link's own folder, so this one goes from b up and over to
    // a.
    fs::create_symlink("../a/config.yaml", top_ / "b" / "relative.yaml");
    fs::create_symlink("relative.yaml", top_ / "b" / "chain.yaml");
    // later.yaml is never created, but its folder exists, so the answer is the name the link
    // points at and not a failure.
    fs::create_symlink(top_ / "a" / "later.yaml", top_ / "b" / "dangling.yaml");
    fs::create_directory_symlink(top_ / "a", top_ / "folder-link");
    fs::create_symlink("../folder-link/config.yaml", top_ / "b" / "through-a-folder.yaml");
    const fs::path real = top_ / "a" / "config.yaml";
    struct Case {
        fs::path given;
        fs::path real;
    };
    for (const Case& c :
         {Case{top_ / "a" / "config.yaml", real},
          Case{top_ / "b" / ".." / "a" / "config.yaml", real},
          Case{top_ / "b" / "absolute.yaml", real}, Case{top_ / "b" / "relative.yaml", real},
          Case{top_ / "b" / "chain.yaml", real}, Case{top_ / "folder-link" / "config.yaml", real},
          Case{top_ / "b" / "through-a-folder.yaml", real},
          Case{top_ / "b" / "dangling.yaml", top_ / "a" / "later.yaml"},
          Case{top_ / "b" / "config.yaml", top_ / "b" / "config.yaml"}}) {
        const Result<fs::path> found = realFileOf(c.given);
        ASSERT_TRUE(found) << c.given << ": " << found.error().text;
        EXPECT_EQ(found.value(), c.real) << c.given;
    }
}

TEST_F(RealFileTest, LinksInALoopOrAFolderMissingOnTheWayAreFailures) {
    fs::create_symlink("two.yaml", top_ / "b" / "one.yaml");
    fs::create_symlink("one.yaml", top_ / "b" / "two.yaml");
    // Unlike a missing file, a missing folder has to fail: gone is never created, and the error
    // must name it.
    fs::create_symlink(top_ / "gone" / "config.yaml", top_ / "b" / "into-nothing.yaml");
    struct Case {
        fs::path given;
        std::string cause;
    };
    for (const Case& c :
         {Case{top_ / "b" / "one.yaml", "too many levels of symbolic links"},
          Case{top_ / "b" / "into-nothing.yaml", (top_ / "gone").string() + ": No such file"}}) {
        const Result<fs::path> found = realFileOf(c.given);
        ASSERT_FALSE(found) << c.given;
        // Only a part of the text is looked for, so the message may say more around the cause.
        EXPECT_NE(found.error().text.find(c.cause), std::string::npos) << found.error().text;
    }
}

// The node stands for the folder as the file system knows it: one folder
// reached through a link gives one node; two files in it give two.
TEST_F(RealFileTest, TheNodeIsTheFoldersOwnWithTheFilesName) {
    fs::create_directory_symlink(top_ / "a", top_ / "folder-link");
    // other.yaml is never created, so this also asks for the identity of a file that does not
    // exist yet, through a link with a different name.
    fs::create_symlink(top_ / "a" / "other.yaml", top_ / "b" / "config.yaml");
    const Result<FileIdentity> plain = fileIdentityOf(top_ / "a" / "config.yaml");
    const Result<FileIdentity> linked = fileIdentityOf(top_ / "folder-link" / "config.yaml");
    const Result<FileIdentity> other = fileIdentityOf(top_ / "b" / "config.yaml");
    ASSERT_TRUE(plain && linked && other);
    EXPECT_EQ(plain.value().node, linked.value().node);
    EXPECT_TRUE(plain.value().node.ends_with("/config.yaml")) << plain.value().node;
    // The name comes from the link's target, not from the link, which is called config.yaml.
    EXPECT_TRUE(other.value().node.ends_with("/other.yaml")) << other.value().node;
    EXPECT_EQ(other.value().real, top_ / "a" / "other.yaml");
    // The same folder, another file.
    EXPECT_EQ(plain.value().node.substr(0, plain.value().node.find('/')),
              other.value().node.substr(0, other.value().node.find('/')));
    // With the parts before the first slash equal, only the file name can tell the two nodes
    // apart.
    EXPECT_NE(plain.value().node, other.value().node);
}

}  // namespace
}  // namespace kolvo

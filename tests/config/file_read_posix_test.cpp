// Only a regular file is read, and nothing in its place makes the read wait.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/file_read.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;

class ReadWholeFilePosix : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kolvo-read-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "config.yaml").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::string path_;
};

// Made in the file's place: a named pipe no one writes to, a link to an
// endless device, a folder, a listening socket.
struct NotAFileCase {
    const char* what;
    void (*make)(const std::string& path);
};

TEST_F(ReadWholeFilePosix, WhatIsNotARegularFileIsRefusedAtOnceAndNamed) {
    const std::vector<NotAFileCase> cases = {
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a socket",
         [](const std::string& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::listen(fd, 1);
             ::close(fd);  // the socket file stays
         }},
    };
    for (const NotAFileCase& c : cases) {
        fs::remove_all(path_);
        c.make(path_);
        const FileContents read = readWholeFile(path_);
        ASSERT_TRUE(read.error) << c.what;
        EXPECT_EQ(read.error->text, "open " + path_ + ": is " + c.what + ", not a file");
        EXPECT_EQ(read.fault, ReadFault::kNotAFile) << c.what;
        EXPECT_TRUE(read.bytes.empty()) << c.what;
    }
}

TEST_F(ReadWholeFilePosix, EachFailureCarriesItsKind) {
    const FileContents missing = readWholeFile(path_);
    EXPECT_EQ(missing.fault, ReadFault::kMissing);
    EXPECT_EQ(missing.error->text, "open " + path_ + ": No such file or directory");
    // A path through a file, as if it were a folder, is missing too.
    std::ofstream(path_) << "times: []\n";
    EXPECT_EQ(readWholeFile(path_ + "/config.yaml").fault, ReadFault::kMissing);
    // A link that leads nowhere: the link is there, its file is not.
    fs::create_symlink(folder_ / "gone.yaml", folder_ / "dangling.yaml");
    const FileContents dangling = readWholeFile((folder_ / "dangling.yaml").string());
    EXPECT_EQ(dangling.fault, ReadFault::kDanglingLink);
    EXPECT_EQ(dangling.error->text,
              "open " + (folder_ / "dangling.yaml").string() + ": No such file or directory");
    if (::geteuid() != 0) {  // root reads whatever the mode says
        fs::permissions(path_, fs::perms::none);
        const FileContents denied = readWholeFile(path_);
        EXPECT_EQ(denied.fault, ReadFault::kDenied);
        EXPECT_EQ(denied.error->text, "open " + path_ + ": Permission denied");
    }
}

TEST_F(ReadWholeFilePosix, AFileAboveTheBoundIsRefusedUnreadAndOneAtItIsRead) {
    std::ofstream(path_) << "times: []\n";
    fs::resize_file(path_, kMaxFileBytes);  // sparse: nothing is written
    const FileContents atBound = readWholeFile(path_);
    EXPECT_FALSE(atBound.error);
    EXPECT_EQ(atBound.bytes.size(), kMaxFileBytes);
    EXPECT_EQ(atBound.fault, ReadFault::kNone);

    fs::resize_file(path_, kMaxFileBytes + 1);
    const FileContents above = readWholeFile(path_);
    ASSERT_TRUE(above.error);
    EXPECT_EQ(above.fault, ReadFault::kTooLarge);
    EXPECT_EQ(above.error->text, "read " + path_ +
                                     ": is 16777217 bytes, more than the 16777216 a configuration "
                                     "may have");
    EXPECT_TRUE(above.bytes.empty());
}

TEST_F(ReadWholeFilePosix, AnEmptyFileIsReadAsNoBytes) {
    std::ofstream(path_).close();
    const FileContents read = readWholeFile(path_);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.fault, ReadFault::kNone);
    EXPECT_TRUE(read.bytes.empty());
}

}  // namespace
}  // namespace kolvo

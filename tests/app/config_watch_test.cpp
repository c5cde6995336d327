// Noticing a changed config.yaml: a change counts once it has kept still for
// two seconds, a file that comes or goes is a change, and a file being written
// in several steps is read only when it is whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/reload/config_watch.hpp"

namespace kolvo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The fields are whether the file exists, its size and its time. The two stamps differ in both
// size and time.
const FileStamp kLoaded{true, 120, 1000};
const FileStamp kSaved{true, 131, 2000};

// Seen at second 1, the change is 1.7 seconds old at 2.7 and still too young; at second 3 it
// counts. Calling `loaded` makes the new stamp the one compared with, which is what ends the
// change.
TEST(ConfigWatch, AChangeCountsAfterItKeptStillForTwoSecondsAndOnlyOnce) {
    ConfigWatch watch(kLoaded);
    EXPECT_FALSE(watch.settledChange(kLoaded, seconds(0)));
    EXPECT_FALSE(watch.settledChange(kSaved, seconds(1)));
    EXPECT_FALSE(watch.settledChange(kSaved, milliseconds(2700)));
    EXPECT_TRUE(watch.settledChange(kSaved, seconds(3)));
    watch.loaded(kSaved);
    EXPECT_FALSE(watch.settledChange(kSaved, seconds(10)));
}

// From 1.2 to 3.001 is only 1.801 seconds, and that is enough: the wait has some slack, so a pass
// that woke late does not cost a third pass.
TEST(ConfigWatch, AChangeSeenByALatePassCountsTwoPassesLater) {
    ConfigWatch watch(kLoaded);
    EXPECT_FALSE(watch.settledChange(kSaved, milliseconds(1200)));  // woke 200 ms late
    EXPECT_FALSE(watch.settledChange(kSaved, milliseconds(2001)));
    EXPECT_TRUE(watch.settledChange(kSaved, milliseconds(3001)));
}

// A different stamp restarts the wait. At 3.7 the first change is 2.7 seconds old, but the last
// one only 1.7.
TEST(ConfigWatch, AFileStillBeingWrittenWaitsForItsLastWrite) {
    ConfigWatch watch(kLoaded);
    const FileStamp half{true, 60, 1500};
    EXPECT_FALSE(watch.settledChange(half, seconds(1)));
    EXPECT_FALSE(watch.settledChange(kSaved, seconds(2)));  // the rest came: wait again
    EXPECT_FALSE(watch.settledChange(kSaved, milliseconds(3700)));
    EXPECT_TRUE(watch.settledChange(kSaved, seconds(4)));
}

// Seeing the loaded stamp again drops the pending change, so even second 9 reports nothing.
TEST(ConfigWatch, AChangeUndoneBeforeItSettledIsNoChange) {
    ConfigWatch watch(kLoaded);
    EXPECT_FALSE(watch.settledChange(kSaved, seconds(1)));
    EXPECT_FALSE(watch.settledChange(kLoaded, seconds(2)));
    EXPECT_FALSE(watch.settledChange(kLoaded, seconds(9)));
}

// A default FileStamp stands for a missing file and is compared like any other stamp.
TEST(ConfigWatch, AFileThatAppearsOrGoesAwayIsAChange) {
    ConfigWatch missing(FileStamp{});
    EXPECT_FALSE(missing.settledChange(kSaved, seconds(0)));
    EXPECT_TRUE(missing.settledChange(kSaved, seconds(2)));

    ConfigWatch present(kLoaded);
    EXPECT_FALSE(present.settledChange(FileStamp{}, seconds(0)));
    EXPECT_TRUE(present.settledChange(FileStamp{}, seconds(2)));
}

TEST(FileStamp, FollowsSizeAndTimeAndTellsAMissingFile) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / "kolvo-file-stamp-test.yaml";
    // A run that broke off may have left the file behind.
    fs::remove(file);
    EXPECT_EQ(fileStamp(file.string()), FileStamp{});
    std::ofstream(file, std::ios::binary) << "times: []\n";
    const FileStamp first = fileStamp(file.string());
    EXPECT_TRUE(first.exists);
    // Nine characters and the newline, which binary mode keeps at one byte.
    EXPECT_EQ(first.size, 10u);
    // The file grows from 10 to 19 bytes, so the stamps differ even if both writes get the same
    // file time.
    std::ofstream(file, std::ios::binary | std::ios::app) << "days: []\n";
    EXPECT_NE(fileStamp(file.string()), first);
    fs::remove(file);
    EXPECT_FALSE(fileStamp(file.string()).exists);
}

}  // namespace
}  // namespace kolvo

/*
 * Drives InstanceLock::acquire on files in a temporary folder and checks the state it answers:
 * held for the first lock on a file, busy for a second one, failed when the folder does not exist.
 * A lock lasts as long as its InstanceLock object, so which objects are still alive decides what
 * the next acquire answers. Both locks are taken within one process, so a busy answer here needs
 * no second program.
 */
#include "app/lock/instance_lock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;
using State = InstanceLock::State;

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override { std::ofstream(folder_ / "config.yaml") << "times: []\n"; }

    test::TempFolder temp_{"kolvo-lock-"};
    // Initialised from temp_, so it must stay declared after it: members are built in declaration
    // order.
    fs::path folder_ = temp_.path();
};

TEST_F(InstanceLockTest, ASecondLockOnTheSameFileIsBusyAndNamesTheHolderUntilItIsReleased) {
    std::optional<InstanceLock> first(InstanceLock::acquire(folder_ / "config.yaml"));
    ASSERT_EQ(first->state(), State::kHeld) << first->cause();
    // Another spelling of the same file.
    const fs::path other = folder_ / "sub" / ".." / "config.yaml";
    // On POSIX systems "sub/.." resolves only while sub exists, so the folder is made before the
    // acquire.
    fs::create_directories(folder_ / "sub");
    {
        const InstanceLock second = InstanceLock::acquire(other);
        EXPECT_EQ(second.state(), State::kBusy);
        EXPECT_TRUE(second.holder().has_value());
        EXPECT_EQ(second.file(), first->file());
    }
    // Ends the first lock in mid-test, which is why it sits in an optional.
    first.reset();
    const InstanceLock again = InstanceLock::acquire(other);
    EXPECT_EQ(again.state(), State::kHeld) << again.cause();
}

// Two timetables side by side in one folder: each file has its own lock.
TEST_F(InstanceLockTest, TwoFilesInOneFolderBothRunAndEachKeepsItsSecondCopyOut) {
    std::ofstream(folder_ / "a.yaml") << "times: []\n";
    const InstanceLock a = InstanceLock::acquire(folder_ / "a.yaml");
    const InstanceLock b = InstanceLock::acquire(folder_ / "b.yaml");  // not there yet
    EXPECT_EQ(a.state(), State::kHeld) << a.cause();
    EXPECT_EQ(b.state(), State::kHeld) << b.cause();
    for (const char* name : {"a.yaml", "b.yaml"}) {
        const InstanceLock again = InstanceLock::acquire(folder_ / name);
        EXPECT_EQ(again.state(), State::kBusy) << name;
        EXPECT_TRUE(again.holder().has_value()) << name;
    }
}

TEST_F(InstanceLockTest, AFileNotThereYetIsLockedAllTheSame) {
    fs::remove(folder_ / "config.yaml");
    const InstanceLock lock = InstanceLock::acquire(folder_ / "config.yaml");
    EXPECT_EQ(lock.state(), State::kHeld) << lock.cause();
    // The folder is made canonical and the name appended, because fs::canonical throws for a file
    // that does not exist.
    EXPECT_EQ(lock.file(), fs::canonical(folder_) / "config.yaml");
    EXPECT_EQ(InstanceLock::acquire(folder_ / "config.yaml").state(), State::kBusy);
}

TEST_F(InstanceLockTest, AFolderThatIsNotThereIsAFailureNeverARunUnguarded) {
    const InstanceLock lock = InstanceLock::acquire(folder_ / "missing" / "config.yaml");
    EXPECT_EQ(lock.state(), State::kFailed);
    EXPECT_NE(lock.cause().find("missing"), std::string::npos) << lock.cause();
    EXPECT_FALSE(lock.holder().has_value());
}

}  // namespace
}  // namespace kolvo

// The Linux lock: the file's own flock and the names of its path, and who may
// keep a copy out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/lock/instance_lock.hpp"
#include "support/temp_folder.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;
using State = InstanceLock::State;

// SHA-256 of "abc" (FIPS 180-2) and of "1:2:3/config.yaml".
constexpr const char* kAbcDigest =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(LockNames, AreThePathsDigestAndTheNodesWhenThereIsOne) {
    EXPECT_EQ(lockNamesOf(FileIdentity{"abc", ""}),
              std::vector<std::string>{std::string("kolvo/file/") + kAbcDigest});
    const std::vector<std::string> both = lockNamesOf(FileIdentity{"abc", "abc"});
    EXPECT_EQ(both, (std::vector<std::string>{std::string("kolvo/file/") + kAbcDigest,
                                              std::string("kolvo/node/") + kAbcDigest}));
    // Within the 107 bytes an abstract socket name may have.
    for (const std::string& name : both) {
        EXPECT_LT(name.size() + 1, sizeof(sockaddr_un::sun_path));
    }
    // Two files in one folder: names apart, both of them.
    const auto a = lockNamesOf(FileIdentity{"/etc/kolvo/a.yaml", "fd:1:42/a.yaml"});
    const auto b = lockNamesOf(FileIdentity{"/etc/kolvo/b.yaml", "fd:1:42/b.yaml"});
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(a[1], b[1]);
}

class LockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(top_ / "a");
        fs::create_directories(top_ / "b");
        fs::create_directories(top_ / "shared");
        std::ofstream(top_ / "a" / "config.yaml") << "times: []\n";
    }

    test::TempFolder temp_{"kolvo-real-"};
    fs::path top_ = temp_.path();
};

// Two folders whose config.yaml is one file, and a folder made again at the
// same path while the lock of the old one is held: one lock each time.
TEST_F(LockTest, ALinkedFileAndAFolderMadeAgainShareTheLockOfThePath) {
    fs::create_symlink(top_ / "a" / "config.yaml", top_ / "b" / "config.yaml");
    const InstanceLock held = InstanceLock::acquire(top_ / "a" / "config.yaml");
    ASSERT_EQ(held.state(), State::kHeld) << held.cause();
    const InstanceLock linked = InstanceLock::acquire(top_ / "b" / "config.yaml");
    EXPECT_EQ(linked.state(), State::kBusy);
    EXPECT_EQ(linked.holder(), static_cast<std::uint64_t>(::getpid()));

    fs::remove_all(top_ / "a");
    fs::create_directories(top_ / "a");
    EXPECT_EQ(InstanceLock::acquire(top_ / "a" / "config.yaml").state(), State::kBusy);
}

// A/config.yaml -> shared/a.yaml and B/config.yaml -> shared/b.yaml: two timetables.
TEST_F(LockTest, TwoFilesInOneFolderAreLockedApart) {
    std::ofstream(top_ / "shared" / "a.yaml") << "times: []\n";
    fs::remove(top_ / "a" / "config.yaml");
    fs::create_symlink("../shared/a.yaml", top_ / "a" / "config.yaml");
    fs::create_symlink("../shared/b.yaml", top_ / "b" / "config.yaml");  // not there yet
    const InstanceLock a = InstanceLock::acquire(top_ / "a" / "config.yaml");
    const InstanceLock b = InstanceLock::acquire(top_ / "b" / "config.yaml");
    EXPECT_EQ(a.state(), State::kHeld) << a.cause();
    EXPECT_EQ(b.state(), State::kHeld) << b.cause();
    EXPECT_EQ(InstanceLock::acquire(top_ / "shared" / "a.yaml").state(), State::kBusy);
    EXPECT_EQ(InstanceLock::acquire(top_ / "shared" / "b.yaml").state(), State::kBusy);
}

// The file's own lock is a flock on it: whoever holds one keeps a copy out,
// and is named by its process id.
TEST_F(LockTest, AFlockOnTheFileItselfKeepsACopyOutAndNamesItsHolder) {
    const int held = ::open((top_ / "a" / "config.yaml").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const InstanceLock lock = InstanceLock::acquire(top_ / "a" / "config.yaml");
    ::close(held);
    EXPECT_EQ(lock.state(), State::kBusy);
    EXPECT_EQ(lock.holder(), static_cast<std::uint64_t>(::getpid()));
    EXPECT_EQ(InstanceLock::acquire(top_ / "a" / "config.yaml").state(), State::kHeld);
}

// A process of another account that binds the names first, called as this
// program is: while the file can be locked it keeps nobody out, and without a
// file it keeps a copy out as another program, never as Kolvo.
class Squatter {
  public:
    explicit Squatter(const std::vector<std::string>& names) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(stop_) != 0) {
            return;
        }
        char self[16] = {};
        ::prctl(PR_GET_NAME, self);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop_[1]);  // the end whose closing tells it to stop
            ::prctl(PR_SET_NAME, self);
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
                ::_exit(1);
            }
            for (const std::string& name : names) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path + 1, name.data(), name.size());
                const auto size =
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
                if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
                    ::listen(fd, 4) != 0) {
                    ::_exit(2);
                }
            }
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(stop_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop_[0]);
        char byte = 0;
        bound_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~Squatter() {
        ::close(stop_[1]);
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool bound() const { return bound_; }
    pid_t pid() const { return pid_; }

  private:
    int stop_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool bound_ = false;
};

TEST_F(LockTest, NamesHeldByAnotherAccountNeverStopACopyThatLocksItsFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to hold the names as another account";
    }
    const Result<FileIdentity> identity = fileIdentityOf(top_ / "a" / "config.yaml");
    ASSERT_TRUE(identity);
    const Squatter squatter(lockNamesOf(identity.value()));
    ASSERT_TRUE(squatter.bound());

    std::optional<InstanceLock> held(InstanceLock::acquire(top_ / "a" / "config.yaml"));
    EXPECT_EQ(held->state(), State::kHeld) << held->cause();
    // The file's own lock still keeps a second copy out.
    const InstanceLock second = InstanceLock::acquire(top_ / "a" / "config.yaml");
    EXPECT_EQ(second.state(), State::kBusy);
    EXPECT_EQ(second.holder(), static_cast<std::uint64_t>(::getpid()));
    held.reset();

    // Without a file to lock, the names are all there is: another program holds them.
    fs::remove(top_ / "a" / "config.yaml");
    const InstanceLock unguarded = InstanceLock::acquire(top_ / "a" / "config.yaml");
    EXPECT_EQ(unguarded.state(), State::kOtherProgram);
    EXPECT_EQ(unguarded.holder(), static_cast<std::uint64_t>(squatter.pid()));
}

}  // namespace
}  // namespace kolvo

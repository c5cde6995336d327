// Standard output, console width and start-up, on the real file descriptors.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "console/console_startup.hpp"
#include "console/display_width.hpp"
#include "console/standard_output.hpp"

namespace kolvo {
namespace {

// Points file descriptor 1 somewhere else for the life of the object.
class RedirectedStdout {
  public:
    explicit RedirectedStdout(int fd) {
        // Empties the stdio buffer first, so text printed earlier still reaches the old target.
        std::fflush(stdout);
        // Keeps a second descriptor for the old target, as the dup2 below closes descriptor 1
        // before reusing it. `fd` itself stays with the caller, who still has to close it.
        saved_ = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
    }
    ~RedirectedStdout() {
        drainStandardOutput();  // what was written goes to `fd`, not to the old output
        std::fflush(stdout);
        // Also drops the copy of `fd` held as descriptor 1. For a pipe this matters: the reader
        // sees the end only after this copy and the caller's own writing end are both closed.
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

// Owns both ends of a pipe; -1 marks an end that is not open, so each end is closed at most once.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // A fatal assertion needs a function returning void and cannot be used in a constructor,
        // hence the non-fatal one.
        EXPECT_EQ(pipe(fds), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0)
            close(read);
        // Forgetting the number keeps the destructor from closing it again, when it might already
        // belong to another open file.
        read = -1;
    }
    void closeWrite() {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

// Collects bytes until the end of the data or an error, and returns what it has in either case. On
// a pipe the end comes only when no writing descriptor is left, so callers close theirs first or
// this waits forever.
std::string readAll(int fd) {
    std::string out;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST(StandardOutputTest, WritesLargeTextWholeThroughAPipe) {
    // Far more than a pipe holds, so the write comes back partial many times.
    std::string text;
    // Goes on until the text reaches 1,048,576 bytes, so it ends within one line past that size.
    for (int i = 0; text.size() < (1u << 20); ++i) {
        text += "line " + std::to_string(i) + " \xE2\x94\x82 \x1b[32mgreen\x1b[0m\n";
    }
    Pipe pipe;
    std::string received;
    // Has to run before the write: with nobody emptying the pipe, the drain in the redirect's
    // destructor could not finish.
    std::thread reader([&] { received = readAll(pipe.read); });
    {
        RedirectedStdout redirect(pipe.write);
        standardOutput().write(text);
    }
    // Must come before the join, since the reader returns only once the last writing end is gone.
    pipe.closeWrite();
    reader.join();
    EXPECT_EQ(received.size(), text.size());
    // Compared as a plain condition, so a failure does not print a megabyte of text twice.
    EXPECT_TRUE(received == text);
}

// The death tests below start a fresh process (threadsafe style): a child
// forked from a process whose console writer runs would have no writer thread.
TEST(StandardOutputTest, ClosedPipeLosesTheTextOnly) {
    // The child writes two lines into a pipe without a reader, then one into a healthy pipe.
    // Exactly "kept" has to arrive there: the lost lines must not turn up later, and output has to
    // work again. The first redirect drains before it ends, so the lost lines are dealt with
    // before the second begins.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child, so that a SIGPIPE would show as a death rather than end the run.
    EXPECT_EXIT(
        {
            Pipe closed;
            closed.closeRead();
            {
                RedirectedStdout redirect(closed.write);
                standardOutput().write("lost\n");
                standardOutput().write("lost too\n");
            }
            Pipe open;
            {
                RedirectedStdout redirect(open.write);
                standardOutput().write("kept\n");
            }
            open.closeWrite();
            std::_Exit(readAll(open.read) == "kept\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StandardOutputTest, WriteToAClosedDescriptorIsSwallowed) {
    int saved = dup(STDOUT_FILENO);
    std::fflush(stdout);
    close(STDOUT_FILENO);
    standardOutput().write("nowhere\n");
    // Text that could not be written counts as done; if it stayed queued, the drain would report
    // failure.
    EXPECT_TRUE(drainStandardOutput());
    dup2(saved, STDOUT_FILENO);
    close(saved);
    SUCCEED();
}

TEST(StandardOutputTest, NormalExitWritesWhatIsStillQueued) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test from its start too, so the name is fixed.
    const std::string path = ::testing::TempDir() + "kolvo_exit_drain_test.txt";
    // Built outside the child's statement, because the parent needs it for the comparison at the
    // end.
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        expected += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDOUT_FILENO);
            for (int i = 0; i < 3000; ++i) {
                // Nothing here waits for the text to reach the file; writing out the rest is left
                // to the exit handlers, which is what the test is about.
                standardOutput().write("line " + std::to_string(i) + "\n");
            }
            std::exit(0);  // not _Exit: the exit handlers run
        },
        ::testing::ExitedWithCode(0), "");
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const std::string written = readAll(fd);
    close(fd);
    unlink(path.c_str());
    EXPECT_TRUE(written == expected) << written.size() << " of " << expected.size() << " bytes";
}

TEST(StandardOutputTest, NormalExitGivesUpOnAPipeNobodyReads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes only if the drain reports false after 100 milliseconds. It then leaves
    // through std::exit, so the exit handlers have to give up on the full pipe too, or the child
    // would never end.
    EXPECT_EXIT(
        {
            Pipe unread;  // its reading end stays open and is never read
            std::fflush(stdout);
            dup2(unread.write, STDOUT_FILENO);
            const std::string line(1023, 'x');
            for (int i = 0; i < 200; ++i) {  // far more than the pipe holds
                // Adds 200 * 1024 = 204,800 bytes in all. The call has to return even when the
                // pipe is full, or the loop would never reach the drain.
                standardOutput().write(line + "\n");
            }
            std::exit(drainStandardOutput(std::chrono::milliseconds(100)) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleWidthTest, EightyWhenStdoutIsNoTerminal) {
    // Neither a pipe nor the null device has a window size to ask for, so both have to give the
    // fallback of 80.
    Pipe pipe;
    {
        RedirectedStdout redirect(pipe.write);
        EXPECT_EQ(consoleWidth(), 80);
    }
    int devNull = open("/dev/null", O_WRONLY);
    ASSERT_GE(devNull, 0);
    {
        RedirectedStdout redirect(devNull);
        EXPECT_EQ(consoleWidth(), 80);
    }
    close(devNull);
}

TEST(ConsoleWidthTest, ReadsTheTerminalWindowAtEveryCall) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal side can be opened only after it has been granted and unlocked. Some
    // environments offer no pseudo-terminals, which skips the test instead of failing it.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Sets the size on the terminal itself, so the following consoleWidth() call sees a change
    // made after the redirect; a width remembered from the first call would fail at 40.
    auto resize = [&](unsigned short columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
    };
    {
        RedirectedStdout redirect(terminal);
        resize(123);
        EXPECT_EQ(consoleWidth(), 123);
        resize(40);
        EXPECT_EQ(consoleWidth(), 40);
        resize(0);  // a terminal that reports no size
        EXPECT_EQ(consoleWidth(), 80);
    }
    close(terminal);
    close(master);
}

// Start-up runs once per process, so each case runs in a child of its own.
TEST(ConsoleStartupTest, DecisionsComeFromTheEnvironmentOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // NO_COLOR is emptied between the two calls, yet the second has to return the same object with
    // colour still off. signal() returns the previous handler, which shows that start-up had set
    // SIGPIPE to be ignored.
    EXPECT_EXIT(
        {
            setenv("NO_COLOR", "1", 1);
            setenv("KOLVO_EAST_ASIAN_WIDTH", "1", 1);
            unsetenv("COLOR_DEBUG_MODE");
            const ConsoleDecisions& first = startConsole();
            setenv("NO_COLOR", "", 1);
            const ConsoleDecisions& second = startConsole();
            bool ok = &first == &second && !first.colourOn && first.eastAsian &&
                      !first.escapeModeSwitched && !consoleDecisions().colourOn &&
                      signal(SIGPIPE, SIG_DFL) == SIG_IGN;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // An empty NO_COLOR counts as not set, so colour stays on.
    EXPECT_EXIT(
        {
            setenv("NO_COLOR", "", 1);
            unsetenv("KOLVO_EAST_ASIAN_WIDTH");
            const ConsoleDecisions& decisions = startConsole();
            std::_Exit(decisions.colourOn && !decisions.eastAsian ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleStartupTest, DebugModeWritesItsLinesFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Start-up is called twice, but after the East Asian line no further debug line may follow, so
    // the lines come once. The banner has to be the last seven bytes, behind all of them.
    EXPECT_EXIT(
        {
            setenv("COLOR_DEBUG_MODE", "on", 1);
            unsetenv("NO_COLOR");
            Pipe pipe;
            {
                RedirectedStdout redirect(pipe.write);
                startConsole();
                startConsole();
                standardOutput().write("banner\n");
            }
            pipe.closeWrite();
            const std::string out = readAll(pipe.read);
            bool ok = out.rfind("COLOR_DEBUG: colour on", 0) == 0 &&
                      out.find("COLOR_DEBUG: escape-sequence mode rule") != std::string::npos &&
                      out.find("COLOR_DEBUG: East Asian width") != std::string::npos &&
                      out.size() > 7 && out.compare(out.size() - 7, 7, "banner\n") == 0 &&
                      out.find("COLOR_DEBUG", out.find("East Asian")) == std::string::npos;
            if (!ok) {
                // The parent shows the child's standard error when a death test fails, so this
                // makes the unexpected output visible.
                std::fputs(out.c_str(), stderr);
            }
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The value "yes" does not switch the debug lines on, so start-up has to leave the pipe empty.
    EXPECT_EXIT(
        {
            setenv("COLOR_DEBUG_MODE", "yes", 1);
            Pipe pipe;
            {
                RedirectedStdout redirect(pipe.write);
                startConsole();
            }
            pipe.closeWrite();
            std::_Exit(readAll(pipe.read).empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kolvo

// Loading config.yaml again: a settled change or a request loads it with the
// lines of a start, away from the caller; a file that is empty, broken or with
// which no horn can sound keeps what runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/reload/config_reload.hpp"
#include "app/startup/start_up_check.hpp"
#include "common/local_clock.hpp"
#include "console/console_startup.hpp"
#include "schedule/local_zone.hpp"
#include "support/capture_output.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The tests change the times by appending a second `times:` line, and the later one is what gets
// loaded. The `days:` line has to stay last, since two cases below cut the text there by position.
const std::string kRunning =
    "horn:\n  url: http://127.0.0.1:9/horn\n  username: admin\n  password: secret\n"
    "times: ['08:00:00', '12:00:00']\ndays: [Monday, Tuesday, Wednesday]\n";

// The start-up check's own verdict, as the program judges a file read again.
std::optional<std::string> verdict(const LoadedFile& loaded) {
    // The outlook is worked out for the machine's own zone and the present moment. No cause means
    // the file may be taken; otherwise the cause's why becomes the reason shown in the log.
    const auto cause = noHornCause(hornOutlook(loaded, machineZone(), localTimeNow().epochSeconds));
    return cause ? std::optional<std::string>(cause->why) : std::nullopt;
}

// The file on disk and the reading thread are real, but the steady time is passed in by hand, so
// two seconds of keeping still cost a test no waiting.
class ConfigReloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the file name, so tests run side by side in separate
        // processes do not write over each other's file.
        file_ = fs::temp_directory_path() /
                ("kolvo-reload-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".yaml");
        LoggerSettings settings = programLoggerSettings();
        settings.output = &output_;
        // A fixed width keeps the expected lines the same whatever terminal the tests run in.
        settings.consoleWidth = [] { return 200; };
        log_ = std::make_unique<ConsoleLogger>(settings);
    }
    // Removing a file that is already gone is no error, which the test that takes the file away
    // relies on.
    void TearDown() override { fs::remove(file_); }

    // The stream is a temporary, closed at the end of the statement, so the next poll finds the
    // whole text on disk. Binary mode keeps each newline one byte on every platform.
    void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    // What was logged since the last call.
    std::string logged() {
        // The text is cut before the colour codes are stripped, because `seen_` counts characters
        // of the raw output; stripping first would shift the position.
        const std::string all = output_.text();
        const std::string text = test::withoutSgr(all.substr(seen_));
        seen_ = all.size();
        return text;
    }
    // Polls until the read that `poll` started is judged, as the loop's next passes do.
    std::optional<LoadedFile> pollUntilJudged(ConfigReload& reload, seconds steady, bool asked) {
        // Only the first poll passes the request on; repeating it would ask for one more reload
        // per pass. The steady time stays the same while waiting, so no further change can settle
        // meanwhile. An empty result means that nothing was started or that the file was refused.
        std::optional<LoadedFile> got = reload.poll(steady, asked, *log_);
        while (!got && reload.loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            got = reload.poll(steady, false, *log_);
        }
        return got;
    }
    // Moves on by one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    fs::path file_;
    // Declared before `log_` and so destroyed after it: the logger writes through a pointer to
    // this object.
    test::CaptureOutput output_;
    std::size_t seen_ = 0;
    std::unique_ptr<ConsoleLogger> log_;
    const ScopedConsoleDecisions plain_{{false, false, false}};
};

// The save is first seen at second 1 and has kept still for two seconds at second 3. The appended
// line makes the file longer, so the change shows even if the file time has not moved on.
TEST_F(ConfigReloadTest, ASettledChangeLoadsTheFileWithTheLinesOfAStart) {
    write(kRunning);
    const LoadedFile first = loadFile(file_.string(), *log_);
    EXPECT_EQ(first.conf.Times, (std::vector<std::string>{"08:00:00", "12:00:00"}));
    ConfigReload reload(file_.string(), first, verdict);
    // Drops the lines of the first load, so that the checks below see only those of the reload.
    logged();

    EXPECT_FALSE(reload.poll(seconds(0), false, *log_));
    write(kRunning + "times: ['09:15:00', '10:00:00']\n");
    EXPECT_FALSE(reload.poll(seconds(1), false, *log_));
    // A change that has been seen but has not settled is not announced.
    EXPECT_EQ(logged(), "");
    const auto next = pollUntilJudged(reload, seconds(3), false);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->conf.Times, (std::vector<std::string>{"09:15:00", "10:00:00"}));
    const std::string text = logged();
    EXPECT_TRUE(has(text, "INFO  Loading config.yaml again Why: the file changed\n")) << text;
    EXPECT_TRUE(has(text, "Times: [09:15:00 10:00:00]")) << text;
    // The file just taken is now the one compared with, so the same save does not count again.
    EXPECT_FALSE(reload.poll(seconds(9), false, *log_));
}

// An empty `before` skips the check for an error line; it does not assert that there was none.
struct NotTakenCase {
    const char* name;
    std::string text;    // what the file holds now
    std::string why;     // the start of the Why of "Config not reloaded"
    std::string before;  // the error line before it, if any
};

// Each case is saved over a good file, seen at second 0 and read at second 2. The hint that the
// file shrank belongs to the two cases cut short; the cases that append text make the file longer
// and must not carry it.
TEST_F(ConfigReloadTest, AFileWithWhichNoHornCanSoundIsNotTakenAndSaysWhy) {
    const std::string kept = "; the configuration loaded before stays in force\n";
    // Taking 12 characters off the end removes "Wednesday]" and its newline, which leaves the list
    // of days open, so the text no longer decodes. Cutting at "days:" leaves valid yaml without
    // any days.
    const std::vector<NotTakenCase> cases = {
        {"emptied", "", "config.yaml is empty: perhaps it is still being saved" + kept, ""},
        {"only comments", "# all gone\n",
         "config.yaml is empty: perhaps it is still being saved" + kept, ""},
        {"saved up to days", kRunning.substr(0, kRunning.find("days:")),
         "no horn could sound with it: days is empty (it shrank: perhaps it is still being "
         "saved)" +
             kept,
         ""},
        {"cut inside a list", kRunning.substr(0, kRunning.size() - 12),
         "config.yaml does not decode (the Unmarshal line above says where) (it shrank: perhaps "
         "it is still being saved)" +
             kept,
         "ERROR Unmarshal"},
        {"a syntax fault", kRunning + "times: ['08:00:00'\n",
         "config.yaml does not decode (the Unmarshal line above says where)" + kept,
         "ERROR Unmarshal"},
        {"times emptied on purpose", kRunning + "times: []\n",
         "no horn could sound with it: times is empty" + kept, ""},
    };
    for (const NotTakenCase& c : cases) {
        // Every case starts again from the good file with its own ConfigReload, so that size and
        // stamp are compared with kRunning and not with the case before.
        write(kRunning);
        const LoadedFile first = loadFile(file_.string(), *log_);
        ConfigReload reload(file_.string(), first, verdict);
        logged();
        write(c.text);
        EXPECT_FALSE(reload.poll(seconds(0), false, *log_)) << c.name;
        EXPECT_FALSE(pollUntilJudged(reload, seconds(2), false)) << c.name;
        const std::string text = logged();
        EXPECT_TRUE(has(text, "ERROR Config not reloaded")) << c.name << text;
        EXPECT_TRUE(has(text, "Why: " + c.why)) << c.name << text;
        EXPECT_TRUE(c.before.empty() || has(text, c.before)) << c.name << text;
        // Nothing of it was loaded: no line shows it as if it ran.
        EXPECT_FALSE(has(text, "Config loaded")) << c.name << text;
        // Judged once: the same file is not read again and again.
        EXPECT_FALSE(pollUntilJudged(reload, seconds(5), false)) << c.name;
        // A refused file must be remembered as well, or its error would be logged again every two
        // seconds.
        EXPECT_EQ(logged(), "") << c.name;
    }
}

// The missing file is seen at second 6 and has stayed away long enough at second 8. Only the time
// between passes matters, not the value the first one starts from.
TEST_F(ConfigReloadTest, AFileTakenAwayIsNotTakenEither) {
    write(kRunning);
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_), verdict);
    logged();
    fs::remove(file_);
    EXPECT_FALSE(reload.poll(seconds(6), false, *log_));
    EXPECT_FALSE(pollUntilJudged(reload, seconds(8), false));
    const std::string text = logged();
    EXPECT_TRUE(has(text, "ERROR yamlFile.Get")) << text;
    EXPECT_TRUE(has(text, "ERROR Config not reloaded")) << text;
    EXPECT_TRUE(has(text, "Why: config.yaml could not be read")) << text;
}

// The request skips both the comparison with the loaded file and the two seconds of waiting: the
// read starts in the very first poll.
TEST_F(ConfigReloadTest, AReloadAskedForLoadsAtOnceEvenWithoutAChange) {
    write(kRunning);
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_), verdict);
    logged();
    const auto next = pollUntilJudged(reload, seconds(0), true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->conf.Days, (std::vector<std::string>{"Monday", "Tuesday", "Wednesday"}));
    EXPECT_TRUE(has(logged(), "Loading config.yaml again Why: a reload was asked for"));
}

// A verdict that holds the reading thread until the test lets it go: a file
// that takes long to read and judge.
class HeldVerdict {
  public:
    // Runs on the reading thread and blocks there. Once released the future stays ready, so the
    // verdicts of later reads pass without waiting.
    std::optional<std::string> operator()(const LoadedFile&) {
        released_.wait();
        return std::nullopt;
    }
    // May be called once per object: setting a promise a second time throws.
    void release() { release_.set_value(); }

  private:
    // Has to be declared before `released_`, whose initializer takes the future from it. A promise
    // cannot be copied, so the tests hand this object round through a shared_ptr.
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

// The request made in pass 2 falls into the running read. It must be neither lost nor merged with
// that read, so the log shows two loads that were asked for.
TEST_F(ConfigReloadTest, ASlowReadNeverHoldsTheCallerAndAnAskMeanwhileFollowsIt) {
    write(kRunning);
    auto held = std::make_shared<HeldVerdict>();
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_),
                        [held](const LoadedFile& f) { return (*held)(f); });
    logged();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(reload.poll(seconds(0), true, *log_));
    EXPECT_TRUE(reload.loading());
    for (int pass = 1; pass <= 3; ++pass) {  // passes go on while it reads
        EXPECT_FALSE(reload.poll(seconds(pass), pass == 2, *log_));
    }
    // A poll that waited for the verdict would never get here, since the release comes later; the
    // limit catches polls that are merely slow.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    held->release();
    EXPECT_TRUE(pollUntilJudged(reload, seconds(4), false));
    // The reload asked for during the read is the next one.
    EXPECT_TRUE(pollUntilJudged(reload, seconds(5), false));
    EXPECT_EQ(count(logged(), "Loading config.yaml again Why: a reload was asked for"), 2u);
}

// The save is seen at second 1 and the request comes at second 2, before the save would have
// settled at second 3. The request reads the saved file at once, yet `noticed` stays at second 1.
TEST_F(ConfigReloadTest, AReloadAskedForAfterASaveKeepsThePassThatSawTheSave) {
    write(kRunning);
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_), verdict);
    EXPECT_FALSE(reload.poll(seconds(0), false, *log_));
    write(kRunning + "times: ['09:15:00']\n");
    EXPECT_FALSE(reload.poll(seconds(1), false, *log_));  // seen, not yet still for long
    logged();
    const auto next = pollUntilJudged(reload, seconds(2), true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->conf.Times, std::vector<std::string>{"09:15:00"});
    EXPECT_EQ(next->noticed, seconds(1));
    // The save was read with the request: it is not read a second time.
    for (int pass = 3; pass <= 6; ++pass) {
        EXPECT_FALSE(reload.poll(seconds(pass), false, *log_));
    }
    EXPECT_EQ(count(logged(), "Loading config.yaml again"), 1u);
}

// The second save, seen at second 2, starts the wait afresh. Second 3 would have been due for the
// first save and must stay quiet; the read comes at second 4, with `noticed` telling when the last
// save was seen.
TEST_F(ConfigReloadTest, TwoSavesInARowAreReadOnceTheLastKeptStill) {
    write(kRunning);
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_), verdict);
    logged();
    write(kRunning + "times: ['09:15:00']\n");
    EXPECT_FALSE(reload.poll(seconds(1), false, *log_));
    write(kRunning + "times: ['09:15:00', '10:00:00']\n");
    EXPECT_FALSE(reload.poll(seconds(2), false, *log_));
    EXPECT_FALSE(reload.poll(seconds(3), false, *log_));
    const auto next = pollUntilJudged(reload, seconds(4), false);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->conf.Times, (std::vector<std::string>{"09:15:00", "10:00:00"}));
    EXPECT_EQ(next->noticed, seconds(2));
    EXPECT_EQ(count(logged(), "Loading config.yaml again"), 1u);
}

// The second save is seen in pass 1 and has settled by pass 3, but only one read runs at a time,
// so it waits for the held one to be taken.
TEST_F(ConfigReloadTest, ASaveDuringAReadIsReadNextAndKeepsThePassThatSawIt) {
    write(kRunning);
    auto held = std::make_shared<HeldVerdict>();
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_),
                        [held](const LoadedFile& f) { return (*held)(f); });
    logged();
    write(kRunning + "times: ['09:15:00']\n");
    EXPECT_FALSE(reload.poll(seconds(0), true, *log_));
    ASSERT_TRUE(reload.loading());
    write(kRunning + "times: ['10:30:00', '11:00:00']\n");
    for (int pass = 1; pass <= 3; ++pass) {  // the save is seen and keeps still
        EXPECT_FALSE(reload.poll(seconds(pass), false, *log_));
    }
    held->release();
    const auto first = pollUntilJudged(reload, seconds(4), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->conf.Times, std::vector<std::string>{"09:15:00"});
    // The pass at second 0 both saw the first save and carried the request.
    EXPECT_EQ(first->noticed, seconds(0));
    // The poll that hands over the first result also starts the next read, with no pass in
    // between.
    EXPECT_TRUE(reload.loading());  // the save is read at once
    const auto second = pollUntilJudged(reload, seconds(5), false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->conf.Times, (std::vector<std::string>{"10:30:00", "11:00:00"}));
    EXPECT_EQ(second->noticed, seconds(1));
    const std::string text = logged();
    EXPECT_EQ(count(text, "Loading config.yaml again"), 2u) << text;
    // The lines of the first read must all come before the announcement of the second, or the log
    // would mix the two loads.
    EXPECT_LT(text.find("[09:15:00]"), text.find("Why: the file changed")) << text;
}

// Destroying the object during a read drops the result: the callback that counts in `taken` is not
// run, and the one line left is the announcement written when the read began.
TEST_F(ConfigReloadTest, AReadDroppedAtAStopWritesNoLineAndEndsAtItsNextStep) {
    write(kRunning);
    auto held = std::make_shared<HeldVerdict>();
    int taken = 0;
    auto reload = std::make_unique<ConfigReload>(
        file_.string(), loadFile(file_.string(), *log_),
        [held](const LoadedFile& f) { return (*held)(f); },
        [&taken](const LoadedFile&, const ConsoleLogger&) { ++taken; });
    logged();
    EXPECT_FALSE(reload->poll(seconds(0), true, *log_));
    ASSERT_TRUE(reload->loading());
    // The release has to come from another thread, because the reset below blocks until the
    // verdict returns. The pause lets the reset begin first.
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held->release();
    });
    reload.reset();  // waits for the judging under way, then nothing more
    release.join();
    EXPECT_EQ(taken, 0);
    const std::string text = logged();
    EXPECT_TRUE(has(text, "INFO  Loading config.yaml again Why: a reload was asked for\n")) << text;
    EXPECT_EQ(count(text, "\n"), 1u) << text;
}

// The reading thread's lines are held back until a poll on the caller's thread takes the result,
// so they cannot land among lines the caller is writing.
TEST_F(ConfigReloadTest, TheLinesOfAReadAreWrittenByThePollThatFindsItJudged) {
    write(kRunning);
    auto held = std::make_shared<HeldVerdict>();
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_),
                        [held](const LoadedFile& f) { return (*held)(f); });
    logged();
    EXPECT_FALSE(reload.poll(seconds(0), true, *log_));
    held->release();
    // `loading` stays true after the verdict is in, until a poll has taken the result.
    while (reload.loading()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Judged meanwhile: nothing of it shows before a poll takes it.
        EXPECT_EQ(count(output_.text(), "Config loaded"), 1u);
        if (reload.poll(seconds(1), false, *log_)) {
            break;
        }
    }
    EXPECT_TRUE(has(logged(), "Config loaded"));
}

}  // namespace
}  // namespace kolvo

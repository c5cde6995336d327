// Loading config.yaml again: a settled change or a request loads it with the
// lines of a start; a file that does not load whole keeps what runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/config_reload.hpp"
#include "console/console_startup.hpp"
#include "support/capture_output.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class ConfigReloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() /
                ("kolvo-reload-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".yaml");
        LoggerSettings settings = programLoggerSettings();
        settings.output = &output_;
        settings.consoleWidth = [] { return 200; };
        log_ = std::make_unique<ConsoleLogger>(settings);
    }
    void TearDown() override { fs::remove(file_); }

    void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    // What was logged since the last call.
    std::string logged() {
        const std::string all = output_.text();
        const std::string text = test::withoutSgr(all.substr(seen_));
        seen_ = all.size();
        return text;
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    fs::path file_;
    test::CaptureOutput output_;
    std::size_t seen_ = 0;
    std::unique_ptr<ConsoleLogger> log_;
    const ScopedConsoleDecisions plain_{{false, false, false}};
};

TEST_F(ConfigReloadTest, ASettledChangeLoadsTheFileWithTheLinesOfAStart) {
    write("times: ['08:00:00']\n");
    const LoadedFile first = loadFile(file_.string(), *log_);
    EXPECT_EQ(first.conf.Times, std::vector<std::string>{"08:00:00"});
    ConfigReload reload(file_.string(), first.stamp);
    logged();

    EXPECT_FALSE(reload.poll(seconds(0), false, *log_));
    write("times: ['09:15:00', '10:00:00']\n");
    EXPECT_FALSE(reload.poll(seconds(1), false, *log_));
    EXPECT_EQ(logged(), "");
    const auto next = reload.poll(seconds(3), false, *log_);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->conf.Times, (std::vector<std::string>{"09:15:00", "10:00:00"}));
    const std::string text = logged();
    EXPECT_TRUE(has(text, "INFO  Loading config.yaml again Why: the file changed\n")) << text;
    EXPECT_TRUE(has(text, "Times: [09:15:00 10:00:00]")) << text;
    EXPECT_FALSE(reload.poll(seconds(9), false, *log_));
}

TEST_F(ConfigReloadTest, AFileThatDoesNotLoadWholeKeepsWhatRunsAndSaysSo) {
    write("times: ['08:00:00']\n");
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_).stamp);
    logged();
    write("times: ['08:00:00'\n");  // the bracket never closes
    EXPECT_FALSE(reload.poll(seconds(0), false, *log_));
    EXPECT_FALSE(reload.poll(seconds(2), false, *log_));
    const std::string text = logged();
    EXPECT_TRUE(has(text, "ERROR Unmarshal")) << text;
    EXPECT_TRUE(has(text, "ERROR Config not reloaded\n")) << text;
    EXPECT_TRUE(has(text, "Why: the file did not load whole")) << text;
    // Tried once: the same broken file is not loaded again and again.
    EXPECT_FALSE(reload.poll(seconds(5), false, *log_));
    EXPECT_EQ(logged(), "");

    fs::remove(file_);  // a file taken away is a change that does not load either
    EXPECT_FALSE(reload.poll(seconds(6), false, *log_));
    EXPECT_FALSE(reload.poll(seconds(8), false, *log_));
    EXPECT_TRUE(has(logged(), "ERROR Config not reloaded"));
}

TEST_F(ConfigReloadTest, AReloadAskedForLoadsAtOnceEvenWithoutAChange) {
    write("days: [Monday]\n");
    ConfigReload reload(file_.string(), loadFile(file_.string(), *log_).stamp);
    logged();
    const auto next = reload.poll(seconds(0), true, *log_);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->conf.Days, std::vector<std::string>{"Monday"});
    EXPECT_TRUE(has(logged(), "Loading config.yaml again Why: a reload was asked for"));
}

}  // namespace
}  // namespace kolvo

// getConf end to end: config.yaml in the working directory, the record it fills
// and the lines it logs, compared with the logger's own layout of the lines
// that must appear.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "console/console_logger.hpp"
#include "console/console_startup.hpp"
#include "schedule/config_lines.hpp"
#include "support/capture_output.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;

using Capture = test::CaptureOutput;

LoggerSettings fixedSettings(TextOutput* output) {
    LoggerSettings settings = programLoggerSettings();
    settings.output = output;
    settings.localTime = [] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mon = 11;
        t.tm_mday = 15;
        t.tm_hour = 8;
        return t;
    };
    settings.consoleWidth = [] { return 200; };
    return settings;
}

// Runs getConf in a folder of its own holding `fixture` as config.yaml (none
// when empty) and returns what it logged.
class GetConf : public testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() /
            ("kolvo-getconf-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        saved_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(folder_);
    }

    std::string load(const std::string& fixture, config& conf) {
        if (!fixture.empty()) {
            fs::copy_file(fs::path(KOLVO_TEST_DATA) / fixture, folder_ / "config.yaml");
        }
        Capture out;
        ConsoleLogger log(fixedSettings(&out));
        logConfigLoad(conf, conf.getConf(), log);
        return out.text();
    }

    // What the logger writes for the given entries, one line each.
    std::string expected(
        const std::vector<std::pair<int, std::pair<std::string, std::vector<LogArgument>>>>&
            lines) {
        Capture out;
        ConsoleLogger log(fixedSettings(&out));
        for (const auto& [level, entry] : lines) {
            if (level == kLevelError) {
                log.error(entry.first, entry.second);
            } else {
                log.info(entry.first, entry.second);
            }
        }
        return out.text();
    }

    std::vector<LogArgument> loaded(std::vector<std::string> times, std::vector<std::string> days,
                                    std::string url) {
        return {{"Times", times}, {"Days", days}, {"API URL", url}};
    }

    fs::path folder_;
    fs::path saved_;
    ScopedConsoleDecisions plain_{ConsoleDecisions{false, false, false}};
};

TEST_F(GetConf, LogsTheRecordItLoaded) {
    config conf;
    const std::string logged = load("full.yaml", conf);
    EXPECT_EQ(conf.Times, (std::vector<std::string>{"08:00:00", "12:30:00", "15:45:00"}));
    EXPECT_EQ(conf.horn(kHornPassword), "s3cret");
    EXPECT_EQ(logged, expected({{kLevelInfo,
                                 {"Config loaded",
                                  loaded({"08:00:00", "12:30:00", "15:45:00"},
                                         {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"},
                                         "http://192.168.1.50/cgi-bin/horn?action=play")}}}));
    // The credentials never reach the console.
    EXPECT_EQ(logged.find("s3cret"), std::string::npos);
    EXPECT_EQ(logged.find("admin"), std::string::npos);
}

TEST_F(GetConf, AMissingFileIsLoggedAndNothingIsLoaded) {
    config conf;
    const std::string logged = load("", conf);
    EXPECT_TRUE(conf.Horn.empty() && conf.Times.empty() && conf.Days.empty());
    // The system's own words for a missing file differ between platforms.
    const std::string loadedLine = expected({{kLevelInfo, {"Config loaded", loaded({}, {}, "")}}});
    ASSERT_GT(logged.size(), loadedLine.size()) << logged;
    const std::string errorLines = logged.substr(0, logged.size() - loadedLine.size());
    EXPECT_EQ(logged.substr(errorLines.size()), loadedLine);
    EXPECT_NE(errorLines.find("ERROR yamlFile.Get"), std::string::npos) << logged;
    EXPECT_NE(errorLines.find(": open config.yaml: "), std::string::npos) << logged;
}

TEST_F(GetConf, ADecodingFaultIsLoggedBeforeWhatWasLoaded) {
    config conf;
    const std::string logged = load("days_scalar.yaml", conf);
    EXPECT_EQ(logged,
              expected({{kLevelError,
                         {"Unmarshal",
                          {{":", Error{"yaml: unmarshal errors:\n  line 9: cannot unmarshal !!str "
                                       "`Monday` into []string"}}}}},
                        {kLevelInfo,
                         {"Config loaded", loaded({"08:00:00", "12:30:00", "15:45:00"}, {},
                                                  "http://horn.local/play")}}}));
}

TEST_F(GetConf, APasswordWrittenIntoTheAddressIsMasked) {
    std::ofstream(folder_ / "config.yaml") << "horn:\n  url: http://admin:hunter2@10.0.0.5/horn\n";
    config conf;
    const std::string logged = load("", conf);
    EXPECT_EQ(conf.horn(kHornUrl), "http://admin:hunter2@10.0.0.5/horn");
    EXPECT_EQ(logged,
              expected({{kLevelInfo,
                         {"Config loaded", loaded({}, {}, "http://admin:***@10.0.0.5/horn")}}}));
}

TEST_F(GetConf, EachHornOfAListShowsItsOwnMaskedAddressUnderItsLabel) {
    std::ofstream(folder_ / "config.yaml")
        << "horns:\n  - {name: hall, url: 'http://admin:hunter2@10.0.0.5/horn', password: p}\n"
           "  - {url: http://10.0.0.6/horn}\n  - {name: \"gate\\e[2J\"}\n";
    config conf;
    const std::string logged = load("", conf);
    EXPECT_EQ(logged,
              expected({{kLevelInfo,
                         {"Config loaded",
                          {{"Times", std::vector<std::string>{}},
                           {"Days", std::vector<std::string>{}},
                           {"API URL (hall)", std::string("http://admin:***@10.0.0.5/horn")},
                           {"API URL (horn 2)", std::string("http://10.0.0.6/horn")},
                           {"API URL (gate\\x1b[2J)", std::string()}}}}}));
    // The only entry of a list shows as the one horn does; an empty list and
    // a file with both keys show what they hold.
    const struct {
        std::string yaml;
        std::vector<LogArgument> arguments;
    } rows[] = {
        {"horns: [{url: http://h/x}]\n", loaded({}, {}, "http://h/x")},
        {"horns: []\n", loaded({}, {}, "")},
        {"horn: {url: http://h/x}\nhorns: [{url: http://h/y}, {url: http://h/z}]\n",
         {{"Times", std::vector<std::string>{}},
          {"Days", std::vector<std::string>{}},
          {"API URL", std::string("http://h/x")},
          {"API URL (horn 1)", std::string("http://h/y")},
          {"API URL (horn 2)", std::string("http://h/z")}}},
    };
    for (const auto& row : rows) {
        std::ofstream(folder_ / "config.yaml", std::ios::trunc) << row.yaml;
        config fresh;
        EXPECT_EQ(load("", fresh), expected({{kLevelInfo, {"Config loaded", row.arguments}}}))
            << row.yaml;
    }
}

TEST_F(GetConf, TheLoadedLinesShowNoPieceOfAPasswordAndNoInvisibleCharacter) {
    const auto unmarshal = [](const std::string& line) {
        return std::pair<int, std::pair<std::string, std::vector<LogArgument>>>{
            kLevelError, {"Unmarshal", {{":", Error{"yaml: unmarshal errors:\n  " + line}}}}};
    };
    const auto loadedLine = [this](std::vector<std::string> times, std::string url) {
        return std::pair<int, std::pair<std::string, std::vector<LogArgument>>>{
            kLevelInfo, {"Config loaded", loaded(std::move(times), {"Monday"}, std::move(url))}};
    };
    const std::string days = "days: [Monday]\n";
    const struct {
        std::string yaml;
        std::string logged;
    } rows[] = {
        // A comment cut the address where its password stood.
        {"horn:\n  url: http://admin:Hun #ter2@127.0.0.1:9/horn\n" + days,
         expected({loadedLine({}, "http://***")})},
        {"horn:\n  url: http://admin:12/34 #Hunter2@127.0.0.1:9/horn\n" + days,
         expected({loadedLine({}, "http://***")})},
        // A scalar where the horn's settings belong.
        {"horn: u:secret@10.0.0.5\n" + days,
         expected({unmarshal("line 1: cannot unmarshal !!str `u:***@1...` into "
                             "map[string]string"),
                   loadedLine({}, "")})},
        {"horns: [admin:Hunter2@10.0.0.5]\n" + days,
         expected({unmarshal("line 1: cannot unmarshal !!str `admin:*...` into "
                             "map[string]string"),
                   loadedLine({}, "")})},
        // A password copied into times by an alias.
        {"horn:\n  url: http://h/x\n  password: &p Hunter2\ntimes: [*p, '08:00:00']\n" + days,
         expected({loadedLine({"***", "08:00:00"}, "http://h/x")})},
        // Or into holidays, where it counts as a date.
        {"horn:\n  url: http://h/x\n  password: &p 2027-01-01\nholidays: [*p]\n" + days,
         expected(
             {loadedLine({}, "http://h/x"),
              {kLevelInfo, {"Holidays loaded", {{"Holidays", std::vector<std::string>{"***"}}}}}})},
        // Invisible characters show escaped, in a value shown unquoted and in a fault.
        {"horn:\n  url: \"http://h/\\u202ex\"\ntimes: [\"08:00\\u200b\"]\n" + days,
         expected({loadedLine({"08:00\\u200b"}, "http://h/\\u202ex")})},
        {"horn: \"h\\u202eall\"\n" + days,
         expected({unmarshal("line 1: cannot unmarshal !!str `h\\u202eall` into "
                             "map[string]string"),
                   loadedLine({}, "")})},
    };
    for (const auto& row : rows) {
        std::ofstream(folder_ / "config.yaml", std::ios::trunc) << row.yaml;
        config fresh;
        EXPECT_EQ(load("", fresh), row.logged) << row.yaml;
    }
}

TEST_F(GetConf, HolidaysGetTheirOwnLinesAfterWhatWasLoaded) {
    std::ofstream(folder_ / "config.yaml") << "times: [08:00:00]\n"
                                              "holidays:\n"
                                              "  - 2026-12-24..2027-01-06\n"
                                              "  - 2027-02-30\n"
                                              "  - --05-01\n"
                                              "  - 2027-01-06..2026-12-24\n";
    config conf;
    const std::string logged = load("", conf);
    EXPECT_EQ(
        logged,
        expected(
            {{kLevelInfo, {"Config loaded", loaded({"08:00:00"}, {}, "")}},
             {kLevelError, {"Holiday ignored", {{":", Error{"\"2027-02-30\": no such date"}}}}},
             {kLevelError,
              {"Holiday ignored",
               {{":", Error{"\"2027-01-06..2026-12-24\": the range ends before it starts"}}}}},
             {kLevelInfo,
              {"Holidays loaded",
               {{"Holidays", std::vector<std::string>{"2026-12-24..2027-01-06", "--05-01"}}}}}}));
}

TEST_F(GetConf, WithoutTheHolidaysKeyThereIsNoHolidayLine) {
    config conf;
    const std::string logged = load("full.yaml", conf);
    EXPECT_EQ(logged.find("Holiday"), std::string::npos);
    // Written with nothing after it, the key is there: its line shows no entries.
    std::ofstream(folder_ / "config.yaml") << "holidays:\n";
    config empty;
    EXPECT_EQ(
        load("", empty),
        expected({{kLevelInfo, {"Config loaded", loaded({}, {}, "")}},
                  {kLevelInfo, {"Holidays loaded", {{"Holidays", std::vector<std::string>{}}}}}}));
}

TEST_F(GetConf, SpecialDaysGetTheirOwnLinesAfterTheHolidays) {
    std::ofstream(folder_ / "config.yaml") << "times: [08:00:00]\n"
                                              "holidays: [--12-25]\n"
                                              "special:\n"
                                              "  - dates: [2027-01-29, 2027-06-30]\n"
                                              "    times: [08:00:00, 12:00:00]\n"
                                              "  - dates: [2027-03-05..2027-03-01]\n"
                                              "    times: [8:30]\n"
                                              "  - times: []\n"
                                              "  - dates: [--12-24]\n"
                                              "    times: []\n";
    config conf;
    EXPECT_EQ(
        load("", conf),
        expected(
            {{kLevelInfo, {"Config loaded", loaded({"08:00:00"}, {}, "")}},
             {kLevelInfo, {"Holidays loaded", {{"Holidays", std::vector<std::string>{"--12-25"}}}}},
             {kLevelError,
              {"Special day ignored",
               {{"Entry", "2"},
                {"Dates", std::vector<std::string>{"2027-03-05..2027-03-01"}},
                {":", Error{"\"2027-03-05..2027-03-01\": the range ends before it starts; "
                            "\"8:30\" is not a time of day (HH:MM:SS)"}}}}},
             {kLevelError,
              {"Special day ignored",
               {{"Entry", "3"}, {"Dates", std::vector<std::string>{}}, {":", Error{"no dates"}}}}},
             {kLevelInfo,
              {"Special days loaded",
               {{"2027-01-29, 2027-06-30", std::vector<std::string>{"08:00:00", "12:00:00"}},
                {"--12-24", "silent"}}}}}));
    // Without the key there is no line; written alone, its line shows no entries.
    fs::remove(folder_ / "config.yaml");
    config full;
    EXPECT_EQ(load("full.yaml", full).find("Special"), std::string::npos);
    fs::remove(folder_ / "config.yaml");
    std::ofstream(folder_ / "config.yaml") << "special:\n";
    config empty;
    EXPECT_EQ(load("", empty), expected({{kLevelInfo, {"Config loaded", loaded({}, {}, "")}},
                                         {kLevelInfo, {"Special days loaded", {}}}}));
}

}  // namespace
}  // namespace kolvo

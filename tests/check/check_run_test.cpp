// A whole run of the check on a file: the lines in order and the exit status,
// with --try over a scripted transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "check/check_run.hpp"
#include "console/console_startup.hpp"
#include "support/capture_output.hpp"
#include "support/fake_transport.hpp"
#include "support/fake_zone.hpp"
#include "support/verdict_files.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;
using test::CaptureOutput;
using test::fakeAnswer;
using test::FakeTransport;
using test::FakeZone;
using test::utcSeconds;

const std::string kHornAndTimes =
    "horn:\n  url: http://192.168.1.50/api/horn\n  username: admin\n  password: secret\n"
    "times: ['08:00:00', '12:30:00']\n";
const std::string kClean = kHornAndTimes + "days: [Monday, Wednesday]\n";
// What the check shows of kClean as loaded.
const std::string kCleanLoaded =
    "2026-12-16 05:00:00 INFO  Config loaded\n"
    "                      ├ Times: [08:00:00 12:30:00]\n"
    "                      ├ Days: [Monday Wednesday]\n"
    "                      └ API URL: http://192.168.1.50/api/horn\n";
const std::string kChallenge = "Digest realm=\"horn\", nonce=\"abc\", qop=\"auth\"";

// Takes exchanges from several threads, one at a time, for a fake underneath.
class LockedTransport : public Transport {
  public:
    explicit LockedTransport(Transport& next) : next_(next) {}
    Exchanged roundTrip(const HttpRequest& request, std::size_t bodyLimit) override {
        const std::lock_guard<std::mutex> hold(lock_);
        return next_.roundTrip(request, bodyLimit);
    }
    std::string proxyFor(const Url& url) const override {
        const std::lock_guard<std::mutex> hold(lock_);
        return next_.proxyFor(url);
    }

  private:
    mutable std::mutex lock_;
    Transport& next_;
};

class CheckRun : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kolvo-check-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the check on `yaml` (no file when it is absent) and keeps its output.
    int run(const std::optional<std::string>& yaml, bool tryHorn = false,
            std::int64_t now = utcSeconds(2026, 12, 16, 5)) {
        CheckOptions options;
        options.file = (folder_ / "config.yaml").string();
        options.tryHorn = tryHorn;
        options.tryName = tryName_;
        options.next = 2;
        if (yaml) {
            std::ofstream(options.file, std::ios::binary) << *yaml;
        } else {
            fs::remove(options.file);
        }
        LoggerSettings logger = programLoggerSettings();
        output_ = std::make_unique<CaptureOutput>();
        logger.output = output_.get();
        logger.localTime = [] { return FakeZone().at(utcSeconds(2026, 12, 16, 5)); };
        logger.consoleWidth = [width = width_] { return width; };
        logger.maxWidth = width_;
        const ScopedConsoleDecisions plain({false, false, false});
        // Wednesday 2026-12-16 05:00:00 UTC unless told.
        Transport& transport = through_ != nullptr ? *through_ : locked_;
        return runCheck(options, {zone_, now, transport, logger, clockSync_, {}, hornTransport_});
    }

    std::string text() const { return test::withoutSgr(output_->text()); }
    bool shows(const std::string& part) const { return text().find(part) != std::string::npos; }

    fs::path folder_;
    FakeZone zone_;
    FakeTransport transport_;
    // The horns of a list are tried on threads of their own, all at once.
    LockedTransport locked_{transport_};
    ClockSyncReader clockSync_;
    std::string tryName_;
    Transport* through_ = nullptr;  // in place of transport_
    std::function<std::unique_ptr<Transport>()> hornTransport_;
    int width_ = 80;
    std::unique_ptr<CaptureOutput> output_ = std::make_unique<CaptureOutput>();
};

TEST_F(CheckRun, ACleanFileShowsWhatWasLoadedAndThePlanAndExitsZero) {
    EXPECT_EQ(run(kClean), kCheckClean);
    EXPECT_EQ(text(), kCleanLoaded +
                          "2026-12-16 05:00:00 INFO  Next horn times\n"
                          "                      ├ Wednesday 2026-12-16: 08:00:00 (in 3 h)\n"
                          "                      └ Wednesday 2026-12-16: 12:30:00 (in 7 h 30 min)\n"
                          "2026-12-16 05:00:00 INFO  The horn sounds 4 times a week \n");
    EXPECT_TRUE(transport_.requests.empty());
}

TEST_F(CheckRun, HolidaysShowAsTheProgramLoadsThemAndThePlanNamesTheDatesItSkips) {
    EXPECT_EQ(run(kClean + "holidays: [2026-12-16, '2026-12-21..2026-12-23', 2027-02-30]\n"),
              kCheckFindings);
    EXPECT_EQ(text(),
              kCleanLoaded +
                  "2026-12-16 05:00:00 ERROR Holiday ignored :: \"2027-02-30\": no such date\n"
                  "2026-12-16 05:00:00 INFO  Holidays loaded\n"
                  "                      └ Holidays: [2026-12-16 2026-12-21..2026-12-23]\n"
                  "2026-12-16 05:00:00 ERROR Holiday entry is ignored: \"2027-02-30\"\n"
                  "                      └ Why: no such date\n"
                  "2026-12-16 05:00:00 INFO  The horn does not sound in the next seven days\n"
                  "                      └ Why: every date with a horn time is silent\n"
                  "2026-12-16 05:00:00 INFO  Next horn times\n"
                  "                      ├ Wednesday 2026-12-16: silent (holiday 2026-12-16)\n"
                  "                      ├ Monday    2026-12-21: silent (holiday "
                  "2026-12-21..2026-12-23)\n"
                  "                      ├ Monday    2026-12-28: 08:00:00 (in 12 d 3 h)\n"
                  "                      └ Monday    2026-12-28: 12:30:00 (in 12 d 7 h 30 min)\n"
                  "2026-12-16 05:00:00 INFO  The horn sounds 4 times a week from 2026-12-28 on \n");
}

TEST_F(CheckRun, SpecialDaysShowTheirOwnTimesInThePlanInDateOrder) {
    // Today Wednesday 2026-12-16 is special, Thursday is a special day though
    // days names no Thursday, the next Monday is silent; --next 2 counts the
    // special times like any other.
    EXPECT_EQ(run(kClean + "special:\n"
                           "  - {dates: [2026-12-16, 2026-12-17], times: ['09:15:00']}\n"
                           "  - {dates: [2026-12-21], times: []}\n"),
              kCheckClean);
    EXPECT_EQ(
        text(),
        kCleanLoaded +
            "2026-12-16 05:00:00 INFO  Special days loaded\n"
            "                      ├ 2026-12-16, 2026-12-17: [09:15:00]\n"
            "                      └ 2026-12-21: silent\n"
            "2026-12-16 05:00:00 INFO  Next horn times\n"
            "                      ├ Wednesday 2026-12-16: 09:15:00 (in 4 h 15 min), special\n"
            "                      └ Thursday  2026-12-17: 09:15:00 (in 1 d 4 h 15 min), special\n"
            "2026-12-16 05:00:00 INFO  The horn sounds 4 times a week \n");
}

TEST_F(CheckRun, AWeekWithoutHornsButWithSpecialDaysSaysTheHornSoundsOnSpecialDaysOnly) {
    run(kHornAndTimes +
        "days: []\n"
        "special:\n"
        "  - {dates: [2026-12-17], times: ['09:15:00']}\n");
    const std::string shown = text();
    EXPECT_NE(shown.find("Thursday  2026-12-17: 09:15:00 (in 1 d 4 h 15 min), special\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.substr(shown.rfind("2026-12-16 05:00:00 INFO")),
              "2026-12-16 05:00:00 INFO  The horn sounds on special days only \n");
}

TEST_F(CheckRun, HolidaysSilencingEveryComingDateAreWhatTheSummarySays) {
    // No horn lies ahead in the coming year: kolvo says so at start, and so does the check.
    EXPECT_EQ(run(kClean + "holidays: ['2026-12-01..2199-12-31']\n"), kCheckFindings);
    const std::string shown = text();
    EXPECT_EQ(
        shown.substr(shown.find("2026-12-16 05:00:00 INFO  The horn does not sound")),
        "2026-12-16 05:00:00 INFO  The horn does not sound in the next seven days\n"
        "                      └ Why: every date with a horn time is silent\n"
        "2026-12-16 05:00:00 INFO  Next horn times\n"
        "                      └ Wednesday 2026-12-16: silent (holiday 2026-12-01..2199-12-31)\n"
        "2026-12-16 05:00:00 INFO  The horn does not sound in the coming weeks\n"
        "                      ├ Why: every date with a horn time up to 2046-02-20 is silent\n"
        "                      └ Ordinary week: the horn sounds 4 times a week\n"
        "2026-12-16 05:00:00 ERROR No horn can sound\n"
        "                      ├ Why: every horn day of the coming year is a holiday\n"
        "                      └ What to do: check the entries under holidays\n");
}

TEST_F(CheckRun, GivesTheSharedVerdictOnEachFileAsKolvoDoesAtStart) {
    width_ = 400;  // each line whole: "... Why: <why> What to do: ..."
    for (const test::VerdictFile& file : test::verdictFiles()) {
        SCOPED_TRACE(file.name);
        const int status = run(file.yaml, false, test::verdictNow());
        const std::string shown = text();
        if (file.why.empty()) {
            EXPECT_EQ(status, kCheckClean) << shown;
            EXPECT_FALSE(shows("ERROR")) << shown;
            continue;
        }
        EXPECT_EQ(status, kCheckFindings) << shown;
        EXPECT_TRUE(shows("ERROR No horn can sound Why: " + file.why + " What to do: ")) << shown;
        // kolvo-check names the fix itself: no pointer to kolvo-check.
        EXPECT_FALSE(shows("names the fix")) << shown;
    }
}

TEST_F(CheckRun, SaysWhetherATimeServerKeepsTheClockBeforeThePlanAndNeverFails) {
    using State = ClockSync::State;
    const struct {
        ClockSync status;
        std::string lines;
    } rows[] = {
        {{State::kSynchronized, "", "the kernel reports the clock synchronized", ""},
         "2026-12-16 05:00:00 INFO  Clock kept by a time server\n"
         "                      └ Status: the kernel reports the clock synchronized\n"},
        {{State::kSynchronized, "time.windows.com,0x9", "the Windows Time service runs (Type NTP)",
          ""},
         "2026-12-16 05:00:00 INFO  Clock kept by a time server\n"
         "                      ├ Status: the Windows Time service runs (Type NTP)\n"
         "                      └ Source: time.windows.com,0x9\n"},
        {{State::kNotSynchronized, "", "the kernel reports the clock unsynchronized",
          "turn on time synchronization"},
         "2026-12-16 05:00:00 INFO  Clock not kept by a time server\n"
         "                      ├ Why: the kernel reports the clock unsynchronized\n"
         "                      └ What to do: turn on time synchronization\n"},
        {{State::kUnknown, "", "the Windows Time service could not be asked", ""},
         "2026-12-16 05:00:00 INFO  Clock synchronization unknown\n"
         "                      └ Why: the Windows Time service could not be asked\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status.detail);
        clockSync_ = [&] { return row.status; };
        EXPECT_EQ(run(kClean), kCheckClean);
        EXPECT_EQ(text(), kCleanLoaded + row.lines +
                              text().substr(text().find("2026-12-16 05:00:00 INFO  Next horn")));
    }
}

TEST_F(CheckRun, TryNamesAHornClockThatIsOffAndStillExitsZero) {
    transport_.answers.push_back(
        fakeAnswer(200, "200 OK", {{"Date", "Wed, 16 Dec 2026 05:03:00 GMT"}}));
    EXPECT_EQ(run(kClean, true), kCheckClean);
    // After the request's own line, which it does not change.
    const std::string shown = text();
    const std::size_t status = shown.find("Status Code: 200 OK\n");
    ASSERT_NE(status, std::string::npos) << shown;
    EXPECT_EQ(shown.find("2026-12-16 05:00:00 INFO  One of the two clocks is off by 3 min\n"
                         "                      ├ Horn's Date: Wed, 16 Dec 2026 05:03:00 GMT\n"
                         "                      ├ This machine: Wed, 16 Dec 2026 05:00:00 GMT\n"
                         "                      └ What to do: compare both with a clock you"),
              status + std::string("Status Code: 200 OK\n").size())
        << shown;
}

TEST_F(CheckRun, ExitStatusFollowsTheWorstOutcome) {
    struct Case {
        std::optional<std::string> yaml;
        int status;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {kClean + "Times: ['09:00:00']\n", kCheckClean, "Top-level key is not read: \"Times\""},
        {kClean + "days: [Monday, Monday]\n", kCheckClean, "Day listed 2 times: \"Monday\""},
        {kClean + "days: [Monday, monday]\n", kCheckFindings, "Day never matches: \"monday\""},
        {"", kCheckFindings, "Horn address is empty"},
        {std::nullopt, kCheckUnusable, "ERROR yamlFile.Get"},
        {"horn:\n\turl: x\n", kCheckUnusable, "ERROR Unmarshal"},
        // Partly loaded: the findings still show, the status tells the decoding failed.
        {kHornAndTimes + "days: Monday\n", kCheckUnusable,
         "The horn does not sound in the next seven"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml.value_or("(no file)"));
        EXPECT_EQ(run(c.yaml), c.status);
        EXPECT_TRUE(shows(c.shown)) << text();
    }
}

TEST_F(CheckRun, AFileThatDidNotLoadAtAllEndsWithWhatToDoAboutIt) {
    EXPECT_EQ(run(std::nullopt, true), kCheckUnusable);
    const std::string loaded = "INFO  Config loaded Times: [] Days: [] API URL: \n";
    EXPECT_NE(text().find(loaded), std::string::npos) << text();
    EXPECT_TRUE(text().substr(text().find(loaded) + loaded.size()).find("ERROR File not found") !=
                std::string::npos)
        << text();
    EXPECT_TRUE(transport_.requests.empty());

    // The decoder's line first, then the plain words, and nothing after them.
    EXPECT_EQ(run("horn:\n\turl: http://h/x\n"), kCheckUnusable);
    const std::size_t decoder = text().find("ERROR Unmarshal");
    const std::size_t plain = text().find("ERROR Tab used for indentation");
    ASSERT_NE(plain, std::string::npos) << text();
    EXPECT_LT(decoder, plain);
    EXPECT_TRUE(text().ends_with("start of line 2\n")) << text();
}

TEST_F(CheckRun, TryAnswersTheChallengeAndExitsZeroOn200) {
    transport_.answers.push_back(
        fakeAnswer(401, "401 Unauthorized", {{"WWW-Authenticate", kChallenge}}));
    transport_.answers.push_back(fakeAnswer(200, "200 OK"));
    EXPECT_EQ(run(kClean, true), kCheckClean);
    ASSERT_EQ(transport_.requests.size(), 2u);
    EXPECT_TRUE(text().ends_with(
        "2026-12-16 05:00:00 INFO  Trying the horn: one request now \n"
        "2026-12-16 05:00:00 INFO  Sending HTTP request to http://192.168.1.50/api/horn\n"
        "                      ├ Reason: Config File\n"
        "                      ├ Time: 05:00:00\n"
        "                      └ Status Code: 200 OK\n"))
        << text();
}

TEST_F(CheckRun, TryWithAWrongPasswordShowsTheLineAndTheCauseAndExitsOne) {
    transport_.otherwise = [](const HttpRequest&) -> Exchanged {
        return fakeAnswer(401, "401 Unauthorized", {{"WWW-Authenticate", kChallenge}});
    };
    EXPECT_EQ(run(kClean, true), kCheckFindings);
    EXPECT_EQ(transport_.requests.size(), 2u);
    EXPECT_TRUE(
        shows("ERROR HTTP request failed: 401 Unauthorized \n"
              "2026-12-16 05:00:00 INFO  Likely cause: the horn refused the user name or\n"))
        << text();
}

TEST_F(CheckRun, TryThatGetsNoAnswerExitsOne) {
    transport_.answers.push_back(
        RequestFailure{"Failed to connect to 192.168.1.50 port 80 after 0 ms: connection refused",
                       FailureKind::kRefused});
    EXPECT_EQ(run(kClean, true), kCheckFindings);
    EXPECT_TRUE(shows("Likely cause: the horn's address answered, but nothing")) << text();
}

TEST_F(CheckRun, NoLineShowsAPieceOfAPasswordHoweverTheFileSpellsIt) {
    const std::string timetable = "times: ['08:00:00']\ndays: [Monday]\n";
    const std::string credentials = "  username: admin\n  password: x\n";
    const struct {
        std::string yaml;
        std::vector<std::string> shown;   // lines or parts of lines shown
        std::vector<std::string> hidden;  // pieces of a password never shown
    } cases[] = {
        {"horn:\n  url: http://admin:Hun #ter2@127.0.0.1:9/horn\n" + credentials + timetable,
         {"└ API URL: http://***\n",
          "└ Error: parse \"http://***\": invalid port \":***\" after host\n"},
         {"Hun", "ter2"}},
        {"horn:\n  url: http://admin:12/34 #Hunter2@127.0.0.1:9/horn\n" + credentials + timetable,
         {"└ API URL: http://***\n", "ERROR Get \"http://***\": Could not resolve host: ***"},
         {"12/34", "Hunter2", "admin:"}},
        // Quoted whole, with the / and # of the password unescaped.
        {"horn:\n  url: \"http://admin:12/34 #Hunter2@127.0.0.1:9/horn\"\n" + credentials +
             timetable,
         {"└ API URL: http://admin:***@127.0.0.1:9/horn\n",
          "├ Address: http://admin:***@127.0.0.1:9/horn\n"},
         {"12/34", "Hunter2"}},
        {"horn: u:secret@10.0.0.5\n" + timetable,
         {"line 1: cannot unmarshal !!str `u:***@1...` into map[string]string\n"},
         {"secret"}},
        {"horns: [admin:Hunter2@10.0.0.5]\n" + timetable,
         {"line 1: cannot unmarshal !!str `admin:*...` into map[string]string\n"},
         {"Hunter2", "admin:H"}},
        {"horn:\n  url: http://127.0.0.1:9/horn\n  username: admin\n  password: &p Hunter2\n"
         "times: [*p, '08:00:00']\ndays: [Monday]\n",
         {"├ Times: [*** 08:00:00]\n", "ERROR Time never matches: \"***\"\n"},
         {"Hunter2"}},
        // A horn named by an alias of its password: its lines call it ***.
        {"horns:\n  - {password: &p Hunter2, name: *p, url: http://h/x, username: u}\n"
         "  - {name: yard, url: http://h/y, username: u, password: p}\n" +
             timetable,
         {"├ API URL (***): http://h/x\n", "└ Horn: ***\n"},
         {"Hunter2"}},
    };
    // A request that is sent fails naming its host, as the HTTP library says it.
    transport_.otherwise = [](const HttpRequest& request) -> Exchanged {
        return RequestFailure{"Could not resolve host: " + request.url.hostname(),
                              FailureKind::kUnresolved};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        run(c.yaml, true);
        for (const std::string& line : c.shown) {
            EXPECT_TRUE(shows(line)) << line << " in:\n" << text();
        }
        for (const std::string& piece : c.hidden) {
            EXPECT_FALSE(shows(piece)) << piece << " in:\n" << text();
        }
    }
}

TEST_F(CheckRun, InvisibleCharactersOfTheFileAndTheDeviceShowEscaped) {
    // U+202E, which would show what follows it backwards.
    const std::string override = "\xE2\x80\xAE";
    transport_.otherwise = [&](const HttpRequest&) -> Exchanged {
        return fakeAnswer(500, "500 Oops" + override + "kO");
    };
    run("horns:\n  - {name: \"hall" + override + "\", url: \"http://h/x" + override +
            "\", username: u, password: p}\n  - {name: yard, url: http://h/y, username: u, "
            "password: p}\ntimes: ['08:00:00', \"09:00" +
            override + "\"]\ndays: [Monday]\n",
        true);
    EXPECT_EQ(text().find(override), std::string::npos) << text();
    for (const char* part :
         {"├ Times: [08:00:00 09:00\\u202e]\n", "API URL (hall\\u202e): http://h/x\\u202e\n",
          "HTTP request failed: 500 Oops\\u202ekO", "Horn: hall\\u202e"}) {
        EXPECT_TRUE(shows(part)) << part << " in:\n" << text();
    }
}

const std::string kTwoHorns =
    "horns:\n"
    "  - {name: hall, url: http://10.0.0.1/horn, username: admin, password: secret}\n"
    "  - {name: yard, url: http://10.0.0.2/horn, username: admin, password: wrong}\n"
    "times: ['08:00:00', '12:30:00']\ndays: [Monday, Wednesday]\n";

// The hall horn takes its password, the yard horn refuses its own.
Exchanged hallSoundsYardRefuses(const HttpRequest& request) {
    if (request.url.hostname() == "10.0.0.2") {
        return fakeAnswer(401, "401 Unauthorized", {{"WWW-Authenticate", kChallenge}});
    }
    return fakeAnswer(200, "200 OK");
}

class CheckRunTwoHorns : public CheckRun {
  protected:
    void SetUp() override {
        CheckRun::SetUp();
        transport_.otherwise = hallSoundsYardRefuses;
    }
    // The lines from the first of --try's on.
    std::string tried() const { return text().substr(text().find("INFO  Trying ")); }
    std::vector<std::string> hostsAsked() const {
        std::vector<std::string> hosts;
        for (const HttpRequest& request : transport_.requests) {
            hosts.push_back(request.url.hostname());
        }
        std::sort(hosts.begin(), hosts.end());
        return hosts;
    }
};

TEST_F(CheckRunTwoHorns, TryReportsEachHornByNameInListOrderAndFailsWhenOneDidNot) {
    EXPECT_EQ(run(kTwoHorns, true), kCheckFindings);
    EXPECT_EQ(hostsAsked(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.2"}));
    EXPECT_EQ(tried(),
              "INFO  Trying 2 horns: one request each, all at once \n"
              "2026-12-16 05:00:00 INFO  Sending HTTP request to http://10.0.0.1/horn\n"
              "                      ├ Reason: Config File\n"
              "                      ├ Time: 05:00:00\n"
              "                      ├ Status Code: 200 OK\n"
              "                      └ Horn: hall\n"
              "2026-12-16 05:00:00 ERROR HTTP request failed: 401 Unauthorized Horn: yard\n"
              "2026-12-16 05:00:00 INFO  Likely cause: the horn refused the user name or\n"
              "                      │   password\n"
              "                      ├ What to do: check username and password in the "
              "configuration file (letter case; a # or blank that YAML cut off: quote the value)\n"
              "                      └ Horn: yard\n"
              "2026-12-16 05:00:00 ERROR 1 of 2 horns sounded hall: sounded yard: did not sound\n");
}

TEST_F(CheckRunTwoHorns, TryExitsZeroOnlyWhenEveryHornSounded) {
    transport_.otherwise = [](const HttpRequest&) -> Exchanged {
        return fakeAnswer(200, "200 OK");
    };
    EXPECT_EQ(run(kTwoHorns, true), kCheckClean);
    EXPECT_TRUE(text().ends_with("INFO  2 of 2 horns sounded hall: sounded yard: sounded\n"))
        << text();
    // Without a name each horn is told by its place.
    const std::string unnamed =
        "horns:\n  - {url: http://10.0.0.1/a, username: u, password: p}\n"
        "  - {url: http://10.0.0.1/b, username: u, password: p}\n"
        "times: ['08:00:00']\ndays: [Monday]\n";
    EXPECT_EQ(run(unnamed, true), kCheckClean);
    EXPECT_TRUE(text().ends_with("INFO  2 of 2 horns sounded horn 1: sounded horn 2: sounded\n"))
        << text();
}

TEST_F(CheckRunTwoHorns, TryNameTriesTheHornOfThatNameAlone) {
    tryName_ = "hall";
    EXPECT_EQ(run(kTwoHorns, true), kCheckClean);
    EXPECT_EQ(hostsAsked(), std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(tried(),
              "INFO  Trying the horn: one request now Horn: hall\n"
              "2026-12-16 05:00:00 INFO  Sending HTTP request to http://10.0.0.1/horn\n"
              "                      ├ Reason: Config File\n"
              "                      ├ Time: 05:00:00\n"
              "                      ├ Status Code: 200 OK\n"
              "                      └ Horn: hall\n");
    tryName_ = "yard";
    EXPECT_EQ(run(kTwoHorns, true), kCheckFindings);
}

TEST_F(CheckRunTwoHorns, TryTakesTheNameAnUnnamedHornIsShownBy) {
    const std::string third =
        "horns:\n  - {name: hall, url: http://10.0.0.1/horn, username: u, password: p}\n"
        "  - {name: yard, url: http://10.0.0.2/horn, username: u, password: p}\n"
        "  - {url: http://10.0.0.3/horn, username: u, password: p}\n"
        "times: ['08:00:00']\ndays: [Monday]\n";
    tryName_ = "horn 3";
    EXPECT_EQ(run(third, true), kCheckClean);
    EXPECT_EQ(hostsAsked(), std::vector<std::string>{"10.0.0.3"});
    EXPECT_TRUE(text().ends_with("└ Horn: horn 3\n")) << text();
    // A name no horn is shown by lists the ones that are shown.
    tryName_ = "horn 4";
    EXPECT_EQ(run(third, true), kCheckUnusable);
    EXPECT_EQ(text(),
              "kolvo-check: no horn is named \"horn 4\": the horns under horns are named "
              "\"hall\", \"yard\" and \"horn 3\"\nTry \"kolvo-check --help\" for more "
              "information.\n");
}

TEST_F(CheckRunTwoHorns, TryWithANameNoHornHasIsACommandLineErrorThatListsTheNames) {
    tryName_ = "gate";
    EXPECT_EQ(run(kTwoHorns, true), kCheckUnusable);
    EXPECT_EQ(text(),
              "kolvo-check: no horn is named \"gate\": the horns under horns are named \"hall\" "
              "and \"yard\"\nTry \"kolvo-check --help\" for more information.\n");
    EXPECT_EQ(run(kClean, true), kCheckUnusable);
    EXPECT_EQ(text(),
              "kolvo-check: no horn is named \"gate\": no horn in the file has a name (--try alone "
              "tries every horn)\nTry \"kolvo-check --help\" for more information.\n");
    EXPECT_TRUE(transport_.requests.empty());
    // A file that did not load, or a list that cannot be taken, says so in its own lines.
    EXPECT_EQ(run(std::nullopt, true), kCheckUnusable);
    EXPECT_TRUE(shows("ERROR File not found")) << text();
    EXPECT_EQ(run("horns: []\ntimes: ['08:00:00']\ndays: [Monday]\n", true), kCheckFindings);
    EXPECT_TRUE(shows("ERROR Horns list is empty")) << text();
    EXPECT_FALSE(shows("Trying")) << text();
    EXPECT_TRUE(transport_.requests.empty());
}

// Holds every request until `expected` of them have come, for a while at most.
class Rendezvous : public Transport {
  public:
    explicit Rendezvous(std::size_t expected) : expected_(expected) {}
    Exchanged roundTrip(const HttpRequest& /*request*/, std::size_t /*bodyLimit*/) override {
        std::unique_lock<std::mutex> hold(lock_);
        ++arrived_;
        arrivedChanged_.notify_all();
        const bool together = arrivedChanged_.wait_for(hold, std::chrono::seconds(20),
                                                       [&] { return arrived_ >= expected_; });
        if (!together) {
            return RequestFailure{"the other requests never came"};
        }
        return fakeAnswer(200, "200 OK");
    }
    std::string proxyFor(const Url& /*url*/) const override { return {}; }

  private:
    std::mutex lock_;
    std::condition_variable arrivedChanged_;
    std::size_t arrived_ = 0;
    std::size_t expected_;
};

TEST_F(CheckRunTwoHorns, TrySendsEveryHornsRequestAtOnceEachOverATransportOfItsOwn) {
    const std::string three =
        "horns:\n  - {url: http://10.0.0.1/a, username: u, password: p}\n"
        "  - {url: http://10.0.0.2/b, username: u, password: p}\n"
        "  - {url: http://10.0.0.3/c, username: u, password: p}\n"
        "times: ['08:00:00']\ndays: [Monday]\n";
    // One horn waiting for another's answer would never see the others come.
    Rendezvous all(3);
    through_ = &all;
    EXPECT_EQ(run(three, true), kCheckClean) << text();

    std::mutex made;
    std::size_t transports = 0;
    hornTransport_ = [&]() -> std::unique_ptr<Transport> {
        const std::lock_guard<std::mutex> hold(made);
        ++transports;
        auto own = std::make_unique<FakeTransport>();
        own->otherwise = hallSoundsYardRefuses;
        return own;
    };
    EXPECT_EQ(run(three, true), kCheckFindings);
    EXPECT_EQ(transports, 3u);
    EXPECT_TRUE(
        text().ends_with("ERROR 2 of 3 horns sounded\n"
                         "                      ├ horn 1: sounded\n"
                         "                      ├ horn 2: did not sound\n"
                         "                      └ horn 3: sounded\n"))
        << text();
}

TEST_F(CheckRun, TryThatSucceedsDoesNotHideAFinding) {
    transport_.answers.push_back(fakeAnswer(200, "200 OK"));
    EXPECT_EQ(run(kClean + "times: ['8:00:00']\n", true), kCheckFindings);
    EXPECT_TRUE(shows("Status Code: 200 OK")) << text();
}

}  // namespace
}  // namespace kolvo

// The findings on configurations given as YAML: each mistake the check knows,
// the line it gives and the fix it names, and a clean file that gives none.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "findings/document_keys.hpp"
#include "findings/finding_text.hpp"
#include "findings/findings.hpp"
#include "schedule/horn_list.hpp"
#include "support/fake_zone.hpp"

namespace kolvo {
namespace {

using test::FakeZone;
using test::utcSeconds;

// Wednesday 2026-12-16 05:00:00 in a zone without daylight saving.
const std::int64_t kNow = utcSeconds(2026, 12, 16, 5);

const std::string kCleanHorn =
    "horn:\n  url: http://192.168.1.50/api/horn\n  username: admin\n  password: secret\n";
const std::string kCleanTimes = "times: ['08:00:00', '12:30:00']\n";
const std::string kCleanDays = "days: [Monday, Friday]\n";

std::vector<Finding> findingsFor(const std::string& yaml, const LocalZone& zone = FakeZone()) {
    config conf;
    EXPECT_FALSE(decodeConfig(yaml, conf)) << yaml;
    const HornDays days(conf);
    return collectFindings({conf, topLevelKeys(yaml), zone, kNow, days});
}

std::optional<std::string> argument(const Finding& finding, const std::string& key) {
    for (const LogArgument& a : finding.arguments) {
        if (a.key == key) {
            return valueText(a.value);
        }
    }
    return std::nullopt;
}

using test::describe;

// The one finding whose message is `message`; fails when there is not exactly one.
Finding only(const std::vector<Finding>& findings, const std::string& message) {
    std::vector<Finding> found;
    for (const Finding& f : findings) {
        if (f.message == message) {
            found.push_back(f);
        }
    }
    EXPECT_EQ(found.size(), 1u) << message << " in:\n" << describe(findings);
    return found.empty() ? Finding{} : found.front();
}

TEST(Findings, AFileThatSoundsAsWrittenGivesNone) {
    EXPECT_EQ(describe(findingsFor(kCleanHorn + kCleanTimes + kCleanDays)), "");
    // Anchors, merges and flow style change nothing.
    EXPECT_EQ(describe(findingsFor("base: &b {url: 'http://h/x', username: u, password: p}\n"
                                   "horn:\n  <<: *b\n" +
                                   kCleanTimes + kCleanDays)),
              "NOTICE Top-level key is not read: \"base\" | Why: only horn, horns, times, "
              "days, holidays and special are read\n");
}

struct EntryCase {
    std::string written;
    std::string why;
    std::optional<std::string> write;
};

// Each entry, written beside a good one, gives one error finding with its reason and fix.
template <class MakeYaml>
void expectEachNeverMatches(const std::vector<EntryCase>& cases, const std::string& message,
                            MakeYaml makeYaml) {
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.written);
        const std::vector<Finding> findings = findingsFor(makeYaml(c.written));
        const Finding f = only(findings, message + "\"" + c.written + "\"");
        EXPECT_EQ(f.severity, Severity::kError);
        EXPECT_EQ(argument(f, "Why"), c.why);
        EXPECT_EQ(argument(f, "Write"), c.write);
        EXPECT_EQ(findings.size(), 1u) << describe(findings);
    }
}

TEST(Findings, TimesThatNeverMatchAreErrorsWithTheTimeMeant) {
    const std::vector<EntryCase> cases = {
        {"8:00:00", "every field needs two digits", "08:00:00"},
        {"08:00", "the seconds are missing", "08:00:00"},
        {"8:00", "the seconds are missing", "08:00:00"},
        {"24:00:00", "hours run from 00 to 23", std::nullopt},
        {"08:60:00", "minutes and seconds run from 00 to 59", std::nullopt},
        {"08:00:00.0", "fractions of a second never match", "08:00:00"},
        {"", "the entry is empty", std::nullopt},
        {"  ", "the entry is only blanks", std::nullopt},
        {"08:00:00 ", "blanks around the time", "08:00:00"},
        {"3:45 PM", "there is no 12-hour form", "15:45:00"},
        {"12am", "there is no 12-hour form", "00:00:00"},
        {"13:00 pm", "hours on a 12-hour clock run from 1 to 12", std::nullopt},
        {"8h", "not HH:MM:SS on the 24-hour clock", std::nullopt},
        {"08:00:00:00", "not HH:MM:SS on the 24-hour clock", std::nullopt},
        {"080:00:00", "not HH:MM:SS on the 24-hour clock", std::nullopt},
    };
    expectEachNeverMatches(cases, "Time never matches: ", [](const std::string& entry) {
        return kCleanHorn + "times: ['12:00:00', '" + entry + "']\n" + kCleanDays;
    });
}

TEST(Findings, DaysThatNeverMatchAreErrorsWithTheEnglishNameMeant) {
    const std::vector<EntryCase> cases = {
        {"monday", "the letter case differs", "Monday"},
        {"MONDAY", "the letter case differs", "Monday"},
        {"Mon", "abbreviated names never match", "Monday"},
        {"Thurs.", "abbreviated names never match", "Thursday"},
        {"Montag", "day names are English", "Monday"},
        {"mercredi", "day names are English", "Wednesday"},
        {"ПЯТНИЦА", "day names are English", "Friday"},
        {"Wensday", "misspelt", "Wednesday"},
        {"Tuseday", "misspelt", "Tuesday"},
        {" Friday", "blanks around the name", "Friday"},
        {"T", "not an English weekday name (Monday to Sunday)", std::nullopt},
        {"Holiday", "not an English weekday name (Monday to Sunday)", std::nullopt},
        {"", "the entry is empty", std::nullopt},
    };
    expectEachNeverMatches(cases, "Day never matches: ", [](const std::string& entry) {
        return kCleanHorn + kCleanTimes + "days: [Monday, '" + entry + "']\n";
    });
}

struct KeyCase {
    std::string yaml;  // added to a clean file
    std::string message;
    Severity severity;
    std::optional<std::string> write;
};

TEST(Findings, KeysThatAreNotReadNameTheKeyMeant) {
    const std::string horn = "horn:\n  url: http://h/x\n  username: u\n  password: p\n";
    const std::vector<KeyCase> cases = {
        // The meant key is missing: its setting is lost.
        {horn + kCleanDays + "Times: ['08:00:00']\n", "Top-level key is not read: \"Times\"",
         Severity::kError, "times"},
        {horn + kCleanTimes + "DAYS: [Monday]\n", "Top-level key is not read: \"DAYS\"",
         Severity::kError, "days"},
        {horn + kCleanDays + "time: ['08:00:00']\n", "Top-level key is not read: \"time\"",
         Severity::kError, "times"},
        {horn + kCleanDays + "tmies: ['08:00:00']\n", "Top-level key is not read: \"tmies\"",
         Severity::kError, "times"},
        {"Horn:\n  url: http://h/x\n" + kCleanTimes + kCleanDays,
         "Top-level key is not read: \"Horn\"", Severity::kError, "horn"},
        {"horn:\n  URL: http://h/x\n  username: u\n  password: p\n" + kCleanTimes + kCleanDays,
         "Horn key is not read: \"URL\"", Severity::kError, "url"},
        {"horn:\n  url: http://h/x\n  user: u\n  password: p\n" + kCleanTimes + kCleanDays,
         "Horn key is not read: \"user\"", Severity::kError, "username"},
        {"horn:\n  url: http://h/x\n  username: u\n  pass: p\n" + kCleanTimes + kCleanDays,
         "Horn key is not read: \"pass\"", Severity::kError, "password"},
        // The meant key is there as well: nothing is lost.
        {horn + kCleanTimes + kCleanDays + "Times: ['09:00:00']\n",
         "Top-level key is not read: \"Times\"", Severity::kNotice, "times"},
        {"horn:\n  url: http://h/x\n  URL: http://h/y\n  username: u\n  password: p\n" +
             kCleanTimes + kCleanDays,
         "Horn key is not read: \"URL\"", Severity::kNotice, "url"},
        {horn + kCleanTimes + kCleanDays + "notes: the yard horn\n",
         "Top-level key is not read: \"notes\"", Severity::kNotice, std::nullopt},
        {kCleanHorn + kCleanTimes + kCleanDays + "Holidays: [--12-25]\n",
         "Top-level key is not read: \"Holidays\"", Severity::kError, "holidays"},
        {kCleanHorn + kCleanTimes + kCleanDays + "holiday: [--12-25]\n",
         "Top-level key is not read: \"holiday\"", Severity::kError, "holidays"},
        {kCleanHorn + kCleanTimes + kCleanDays + "vacations: [--12-25]\n",
         "Top-level key is not read: \"vacations\"", Severity::kError, "holidays"},
        {kCleanHorn + kCleanTimes + kCleanDays + "holidays: [--12-25]\nholiday: [--12-26]\n",
         "Top-level key is not read: \"holiday\"", Severity::kNotice, "holidays"},
        {kCleanHorn + kCleanTimes + kCleanDays + "Special: [{dates: [--12-24], times: []}]\n",
         "Top-level key is not read: \"Special\"", Severity::kError, "special"},
        {kCleanHorn + kCleanTimes + kCleanDays + "special_days: []\nspecial: []\n",
         "Top-level key is not read: \"special_days\"", Severity::kNotice, "special"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.yaml);
        const Finding f = only(findingsFor(c.yaml), c.message);
        EXPECT_EQ(f.severity, c.severity);
        EXPECT_EQ(argument(f, "Write"), c.write);
    }
}

TEST(Findings, TheAddressIsCheckedWithTheRequestsOwnParser) {
    struct Case {
        std::string url;
        std::string message;
        std::string key;
        std::string value;
        std::optional<std::string> write;
    };
    const std::vector<Case> cases = {
        {"", "Horn address is empty", "Why", "url is missing under horn: nothing is sent",
         std::nullopt},
        {"192.168.1.50:8080/api/horn", "Horn address does not parse", "Error",
         "parse \"192.168.1.50:8080/api/horn\": first path segment in URL cannot contain colon",
         "http://192.168.1.50:8080/api/horn"},
        {" http://h/x", "Horn address does not parse", "Error",
         "parse \" http://h/x\": first path segment in URL cannot contain colon", "http://h/x"},
        {"http://h:port/x", "Horn address does not parse", "Error",
         "parse \"http://h:port/x\": invalid port \":port\" after host", std::nullopt},
        {"ftp://h/x", "Horn address is not http or https", "Scheme", "\"ftp\"", std::nullopt},
        {"horn.local:8080/api/horn", "Horn address is not http or https", "Scheme",
         "\"horn.local\"", "http://horn.local:8080/api/horn"},
        {"http:///api/horn", "Horn address names no host", "Address", "http:///api/horn",
         std::nullopt},
        {"http:///admin:Hunter2@127.0.0.1:8080/horn", "Horn address names no host", "Address",
         "http:///admin:***@127.0.0.1:8080/horn", std::nullopt},
        {"http://@/admin:PW@127.0.0.1/horn", "Horn address names no host", "Address",
         "http://@/admin:***@127.0.0.1/horn", std::nullopt},
        // A password holding "/" ends the user information: the host is "admin".
        {"http://admin:1234/5678@127.0.0.1:1/horn", "Horn address goes to host \"admin\"",
         "Address", "http://admin:***@127.0.0.1:1/horn", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::vector<Finding> findings =
            findingsFor("horn:\n  url: '" + c.url + "'\n  username: u\n  password: p\n" +
                        kCleanTimes + kCleanDays);
        const Finding f = only(findings, c.message);
        EXPECT_EQ(f.severity, Severity::kError);
        EXPECT_EQ(argument(f, c.key), c.value);
        EXPECT_EQ(argument(f, "Write"), c.write);
        EXPECT_EQ(findings.size(), 1u) << describe(findings);
    }
}

TEST(Findings, AnAtInThePathOfAnAddressWithAHostIsNoFinding) {
    for (const char* url : {"http://127.0.0.1:40633/horn@x?q=a@b", "http://h:8080/a@b"}) {
        SCOPED_TRACE(url);
        const std::vector<Finding> findings =
            findingsFor(std::string("horn:\n  url: '") + url + "'\n  username: u\n  password: p\n" +
                        kCleanTimes + kCleanDays);
        EXPECT_TRUE(findings.empty()) << describe(findings);
    }
}

TEST(Findings, APasswordInTheAddressIsANoticeAndNeverShown) {
    const std::vector<Finding> findings =
        findingsFor("horn:\n  url: http://admin:s3cret@h/x\n  username: u\n  password: p\n" +
                    kCleanTimes + kCleanDays);
    const Finding f = only(findings, "Horn address holds a password");
    EXPECT_EQ(f.severity, Severity::kNotice);
    EXPECT_EQ(argument(f, "Address"), "http://admin:***@h/x");
    EXPECT_EQ(describe(findings).find("s3cret"), std::string::npos);
}

TEST(Findings, NoFindingShowsAPasswordOrWhatACommentLeftOfAnAddressThatHeldOne) {
    const std::string credentials = "  username: u\n  password: p\n";
    const struct {
        std::string yaml;
        std::string expected;
    } cases[] = {
        // The comment cut the address inside its password: nothing after "//" shows.
        {"horn:\n  url: http://admin:Hun #ter2@127.0.0.1:9/horn\n" + credentials + kCleanTimes +
             kCleanDays,
         "ERROR Horn address does not parse | Error: parse \"http://***\": invalid port \":***\" "
         "after host\n"},
        {"horn:\n  url: http://admin:1234/5678 #9@127.0.0.1:1/horn\n" + credentials + kCleanTimes +
             kCleanDays,
         ""},
        {"horn:\n  url: http://admin:1234/56 #7@8@127.0.0.1:1/horn\n" + credentials + kCleanTimes +
             kCleanDays,
         ""},
        // The same address written in quotes is the address meant.
        {"horn:\n  url: 'http://admin:Hun #ter2@127.0.0.1:9/horn'\n" + credentials + kCleanTimes +
             kCleanDays,
         "ERROR Horn address does not parse | Error: parse \"http://admin:***@127.0.0.1:9/horn\": "
         "invalid password in URL (write \"#\", \"/\" and \"?\" in it as %23, %2F and %3F)\n"},
        // A password, or an alias of one, under another key.
        {"horn:\n  url: http://h/x\n  username: u\n  password: &p Hunter2\ntimes: [*p, "
         "'08:00:00']\n" +
             kCleanDays,
         "ERROR Time never matches: \"***\" | Why: not HH:MM:SS on the 24-hour clock\n"},
        {"horns:\n  - {url: http://h/x, username: u, password: Monday2}\n" + kCleanTimes +
             "days: [Monday2, Friday]\n",
         // The fix would spell most of the password.
         "ERROR Day never matches: \"***\" | Why: misspelt\n"},
        {"horn:\n  url: http://h/x\n  username: u\n  password: &p Hunter2\n" + kCleanTimes +
             kCleanDays + "holidays: [*p]\n",
         "ERROR Holiday entry is ignored: \"***\" | Why: not a date (YYYY-MM-DD), a range "
         "(YYYY-MM-DD..YYYY-MM-DD) or a yearly date (--MM-DD)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(findingsFor(c.yaml)), c.expected) << c.yaml;
    }
}

TEST(Findings, EmptyCredentialsCountOnlyWithAnAddress) {
    const std::string rest = kCleanTimes + kCleanDays;
    EXPECT_EQ(only(findingsFor("horn:\n  url: http://h/x\n  password: p\n" + rest),
                   "Horn user name is empty")
                  .severity,
              Severity::kError);
    EXPECT_EQ(only(findingsFor("horn:\n  url: http://h/x\n  username: u\n  password:\n" + rest),
                   "Horn password is empty")
                  .severity,
              Severity::kNotice);
    // Without an address the empty address is the one finding.
    EXPECT_EQ(describe(findingsFor("horn: {}\n" + rest)),
              "ERROR Horn address is empty | Why: url is missing under horn: nothing is sent\n");
}

TEST(Findings, RepeatedEntriesAreNoticesThatCountTheRequests) {
    const std::vector<Finding> findings = findingsFor(
        kCleanHorn + "times: ['08:00:00', '12:00:00', '08:00:00', '8:00:00', '8:00:00']\n" +
        "days: [Monday, Friday, Monday, Monday]\n");
    const Finding time = only(findings, "Time listed 2 times: \"08:00:00\"");
    EXPECT_EQ(time.severity, Severity::kNotice);
    EXPECT_EQ(argument(time, "Effect"), "the horn sounds 2 times in that second");
    const Finding day = only(findings, "Day listed 3 times: \"Monday\"");
    EXPECT_EQ(argument(day, "Effect"), "the horn sounds 3 times at each of its times that day");
    // A never-matching entry is reported once per entry, not as a repeat.
    EXPECT_EQ(describe(findings).find("listed 2 times: \"8:00:00\""), std::string::npos);
}

TEST(Findings, AWeekWithoutAHornIsAnErrorThatSaysWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kCleanDays, "times is empty"},
        {"times: ['8:00']\n" + kCleanDays, "no entry of times can match"},
        {kCleanTimes, "days is empty"},
        {kCleanTimes + "days: [Mon]\n", "no entry of days can match"},
    };
    for (const auto& [yaml, why] : cases) {
        SCOPED_TRACE(yaml);
        const Finding f =
            only(findingsFor(kCleanHorn + yaml), "The horn does not sound in the next seven days");
        EXPECT_EQ(f.severity, Severity::kError);
        EXPECT_EQ(argument(f, "Why"), why);
    }
}

TEST(Findings, AWeekWithoutHornsIsANoticeWhileAHornLiesAheadOrTheWeekIsSilenced) {
    struct Row {
        std::string yaml;
        std::string why;
        std::optional<std::string> next;
    } rows[] = {
        // Holidays silence every date: "No horn can sound" says the rest.
        {kCleanTimes + kCleanDays + "holidays: ['2026-01-01..2199-12-31']\n",
         "every date with a horn time is silent", std::nullopt},
        // Only special days have times, the first of them past the week.
        {"times: []\ndays: []\nspecial:\n  - {dates: [2027-03-01], times: ['09:15:00']}\n",
         "only special days have horn times", "Monday 2027-03-01 09:15:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.yaml);
        const Finding f = only(findingsFor(kCleanHorn + row.yaml),
                               "The horn does not sound in the next seven days");
        EXPECT_EQ(f.severity, Severity::kNotice);
        EXPECT_EQ(argument(f, "Why"), row.why);
        EXPECT_EQ(argument(f, "Next horn"), row.next);
    }
}

TEST(Findings, HoursTheClockSkipsOrRepeatsOnHornDaysAreNoticesWithTheDate) {
    // UTC+1, then UTC+2 from Sunday 2027-03-28 02:00 local (01:00 UTC), back to
    // UTC+1 on Sunday 2027-10-31 03:00 local (01:00 UTC).
    FakeZone zone(3600);
    zone.change(utcSeconds(2027, 3, 28, 1), 7200).change(utcSeconds(2027, 10, 31, 1), 3600);
    const std::vector<Finding> findings =
        findingsFor(kCleanHorn + "times: ['02:30:00', '08:00:00']\ndays: [Sunday, Monday]\n", zone);
    const Finding skipped = only(findings, "Time falls in an hour the clock skips: \"02:30:00\"");
    EXPECT_EQ(skipped.severity, Severity::kNotice);
    EXPECT_EQ(argument(skipped, "Date"), "Sunday 2027-03-28");
    EXPECT_EQ(argument(skipped, "Effect"), "the horn does not sound at this time that day");
    const Finding repeated =
        only(findings, "Time falls in an hour the clock repeats: \"02:30:00\"");
    EXPECT_EQ(argument(repeated, "Date"), "Sunday 2027-10-31");
    EXPECT_EQ(argument(repeated, "Effect"), "the horn sounds twice at this time that day");
    EXPECT_EQ(findings.size(), 2u) << describe(findings);

    // Not on a day without horn times.
    EXPECT_EQ(describe(findingsFor(kCleanHorn + "times: ['02:30:00']\ndays: [Monday]\n", zone)),
              "");
}

TEST(Findings, HolidaysThatCountAndChangeSomethingGiveNone) {
    EXPECT_EQ(describe(findingsFor(kCleanHorn + kCleanTimes + kCleanDays +
                                   "holidays:\n  - 2026-12-25\n  - 2026-12-24..2027-01-06\n"
                                   "  - '2026-12-10..2026-12-18'\n  - --01-01\n  - --07-04\n")),
              "");
}

TEST(Findings, HolidayEntriesTheProgramIgnoresAreErrorsWithTheEntryMeant) {
    const std::string notAForm =
        "not a date (YYYY-MM-DD), a range (YYYY-MM-DD..YYYY-MM-DD) or a yearly date (--MM-DD)";
    const std::vector<EntryCase> cases = {
        {"2027-02-30", "no such date", std::nullopt},
        {"--04-31", "no such date", std::nullopt},
        {"2027-01-06..2026-12-24", "the range ends before it starts", "2026-12-24..2027-01-06"},
        {"2026-1-5", notAForm, "2026-01-05"},
        {"--1-1", notAForm, "--01-01"},
        {"24.12.2026", notAForm, "2026-12-24"},
        {"6.1.2027..24.12.2026", notAForm, "2026-12-24..2027-01-06"},
        {" 2026-12-25", notAForm, "2026-12-25"},
        {"2026-12-24 .. 2027-01-06", notAForm, "2026-12-24..2027-01-06"},
        {"--4-31", notAForm, std::nullopt},
        {"2026/12/25", notAForm, std::nullopt},
        {"26-12-25", notAForm, std::nullopt},
        {"2026-12-24...2026-12-26", notAForm, std::nullopt},
        {"Christmas", notAForm, std::nullopt},
        {"", notAForm, std::nullopt},
    };
    expectEachNeverMatches(cases, "Holiday entry is ignored: ", [](const std::string& entry) {
        return kCleanHorn + kCleanTimes + kCleanDays + "holidays: [2026-12-25, '" + entry + "']\n";
    });
}

TEST(Findings, HolidaysThatChangeNothingAreNotices) {
    struct Case {
        std::string entry;
        std::string message;
        std::string key;
        std::string value;
    };
    // Today is Wednesday 2026-12-16; horns on Monday and Friday.
    const std::vector<Case> cases = {
        {"2026-12-15", "Holiday is past: ", "Effect", "it silences no day to come"},
        {"2026-12-01..2026-12-15", "Holiday is past: ", "Effect", "it silences no day to come"},
        {"2026-12-19", "Holiday falls on no horn day: ", "Why", "days names no Saturday"},
        {"2026-12-19..2026-12-20", "Holiday falls on no horn day: ", "Why",
         "days names none of Saturday to Sunday"},
        // Only the dates still to come count.
        {"2026-12-14..2026-12-17", "Holiday falls on no horn day: ", "Why",
         "days names none of Wednesday to Thursday"},
        {"--02-29", "Holiday is silent only in leap years: ", "Date", "Tuesday 2028-02-29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::vector<Finding> findings =
            findingsFor(kCleanHorn + kCleanTimes + kCleanDays + "holidays: ['" + c.entry + "']\n");
        const Finding f = only(findings, c.message + "\"" + c.entry + "\"");
        EXPECT_EQ(f.severity, Severity::kNotice);
        EXPECT_EQ(argument(f, c.key), c.value);
        EXPECT_EQ(findings.size(), 1u) << describe(findings);
    }
    // A holiday on a special Saturday with times silences those.
    EXPECT_EQ(describe(findingsFor(kCleanHorn + kCleanTimes + kCleanDays +
                                   "holidays: ['2026-12-19']\n"
                                   "special: [{dates: [2026-12-19], times: ['09:00:00']}]\n")),
              "");
    // Without any horn the week's error is the one finding.
    EXPECT_EQ(describe(findingsFor(kCleanHorn + kCleanDays + "holidays: [2026-12-19]\n")),
              "ERROR The horn does not sound in the next seven days | Why: times is empty\n");
}

TEST(Findings, SpecialDayEntriesAreCheckedForWhatTheyChange) {
    // Today is Wednesday 2026-12-16; horns at 08:00:00 and 12:30:00 on Monday and Friday.
    struct Row {
        std::string special;
        std::string findings;
    } rows[] = {
        // Entries to come, each with times of its own, a silent one and a Saturday.
        {"  - {dates: [2026-12-18, 2027-01-29], times: ['08:00:00']}\n"
         "  - {dates: ['2027-03-01..2027-03-05', --06-30], times: []}\n"
         "  - {dates: [2026-12-19], times: ['08:00:00', '12:30:00', '15:00:00']}\n",
         ""},
        // An entry the program ignores is an error with all its faults.
        {"  - {dates: [2026-12-18], times: ['08:00:00']}\n"
         "  - {dates: [2027-02-30], times: ['8:00']}\n"
         "  - {times: []}\n",
         "ERROR Special day entry is ignored: \"2\" | Dates: [2027-02-30] | Why: \"2027-02-30\": "
         "no such date; \"8:00\" is not a time of day (HH:MM:SS)\n"
         "ERROR Special day entry is ignored: \"3\" | Dates: [] | Why: no dates\n"},
        // Past: every date before today; a yearly date is never past.
        {"  - {dates: [2026-12-15, '2026-11-30..2026-12-01'], times: []}\n"
         "  - {dates: [2026-12-15, --12-15], times: []}\n"
         "  - {dates: [2026-12-15, 2026-12-16], times: []}\n",
         "NOTICE Special day is past: \"2026-12-15, 2026-11-30..2026-12-01\" | Effect: it changes "
         "no day to come\n"},
        // Overlaps from today on: ranges, a yearly date in a range, two yearly dates
        // (29 February in the next leap year); a shared past date does not count.
        {"  - {dates: ['2026-12-01..2027-01-08'], times: []}\n"
         "  - {dates: ['2026-12-10..2026-12-14', '2027-01-08..2027-01-20'], times: []}\n"
         "  - {dates: [--01-02], times: []}\n"
         "  - {dates: [--02-29], times: []}\n"
         "  - {dates: [2027-03-01, --02-29], times: ['09:00:00']}\n",
         "NOTICE Special days overlap: \"2026-12-10..2026-12-14, 2027-01-08..2027-01-20\" | Date: "
         "Friday 2027-01-08 | Why: entry 1 counts on that date\n"
         "NOTICE Special days overlap: \"--01-02\" | Date: Saturday 2027-01-02 | Why: entry 1 "
         "counts on that date\n"
         "NOTICE Special days overlap: \"2027-03-01, --02-29\" | Date: Tuesday 2028-02-29 | Why: "
         "entry 4 counts on that date\n"
         // The silent range covers the coming week.
         "NOTICE The horn does not sound in the next seven days | Why: every date with a horn "
         "time is silent\n"},
        // The times of `times` in another order are a repeat; one more or less is not.
        {"  - {dates: [2027-01-29], times: ['12:30:00', '08:00:00']}\n"
         "  - {dates: [2027-01-30], times: ['08:00:00', '12:30:00', '12:30:00']}\n",
         "NOTICE Special day repeats times: \"2027-01-29\" | Effect: on a day under days it "
         "changes nothing\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.special);
        EXPECT_EQ(describe(findingsFor(kCleanHorn + kCleanTimes + kCleanDays + "special:\n" +
                                       row.special)),
                  row.findings);
    }
}

TEST(Findings, AListOfHornsIsCheckedAsAWholeAndHornByHornEachNamed) {
    const std::string clean = "url: http://h/x, username: u, password: p";
    std::string longList = "horns:\n";
    for (std::size_t i = 0; i <= kMaxHorns; ++i) {
        longList += "  - {" + clean + "}\n";
    }
    const struct {
        const char* what;
        std::string horns;  // in place of horn, before a clean timetable
        std::string findings;
    } rows[] = {
        {"a clean list", "horns:\n  - {name: hall, " + clean + "}\n  - {" + clean + "}\n", ""},
        {"horn with horns", "horn: {" + clean + "}\nhorns:\n  - {" + clean + "}\n",
         "ERROR Both horn and horns are written | Why: kolvo takes the one horn under horn or the "
         "list under horns, never both: no horn sounds | Write: the horn under horn as one more "
         "entry of horns, and remove horn\n"},
        // An empty horn is written all the same: which of the two was meant?
        {"an empty horn with horns", "horn:\nhorns:\n  - {" + clean + "}\n",
         "ERROR Both horn and horns are written | Why: kolvo takes the one horn under horn or the "
         "list under horns, never both: no horn sounds | Write: horns alone: remove the empty "
         "horn\n"},
        {"an empty list", "horns: []\n",
         "ERROR Horns list is empty | Why: horns has no entry: no horn sounds | Write: an entry "
         "under horns for each horn, with url, username and password\n"},
        {"a list without entries", "horns:\n",
         "ERROR Horns list is empty | Why: horns has no entry: no horn sounds | Write: an entry "
         "under horns for each horn, with url, username and password\n"},
        {"one entry past the bound", longList,
         "ERROR Horns list is too long | Horns: 65 | Why: kolvo sounds at most 64 horns from one "
         "file, and none of a longer list | Write: at most 64 entries; horns beyond them in a "
         "second folder, run as a kolvo instance of its own (docs/running.md)\n"},
        // Each entry's faults, in list order, named by the horn's label.
        {"faulty entries",
         "horns:\n  - {name: hall, " + clean +
             "}\n  - {url: 'ftp://h/b', username: u, password: p}\n"
             "  - {name: yard, url: http://h/c, user: u, password: p}\n  - {name: gate}\n",
         "ERROR Horn key is not read: \"user\" | Write: username | Horn: yard\n"
         "ERROR Horn address is not http or https | Address: ftp://h/b | Scheme: \"ftp\" | "
         "Horn: horn 2\n"
         "ERROR Horn user name is empty | Why: username is missing in its entry of horns: the "
         "horn refuses the request | Horn: yard\n"
         "ERROR Horn address is empty | Why: url is missing in its entry of horns: nothing is "
         "sent | Horn: gate\n"},
        // The only entry of a list has no label, as in its request lines.
        {"the only entry", "horns:\n  - {username: u}\n",
         "ERROR Horn address is empty | Why: url is missing in its entry of horns: nothing is "
         "sent\n"},
        {"an unknown key of an entry", "horns:\n  - {" + clean + ", label: x}\n",
         "NOTICE Horn key is not read: \"label\" | Why: only url, username, password and name "
         "are read\n"},
        // Under horn a name is a key like any other.
        {"a name under horn", "horn: {name: hall, " + clean + "}\n",
         "NOTICE Horn key is not read: \"name\" | Why: only url, username and password are "
         "read\n"},
        {"names used twice",
         "horns:\n  - {name: hall, " + clean + "}\n  - {name: yard, " + clean +
             "}\n  - {name: hall, " + clean + "}\n  - {name: yard, " + clean +
             "}\n  - {name: hall, " + clean + "}\n",
         "NOTICE Horn name listed 3 times: \"hall\" | Why: the lines cannot tell these horns "
         "apart, and kolvo-check --try NAME tries them all | Write: a name of its own for each "
         "horn\n"
         "NOTICE Horn name listed 2 times: \"yard\" | Why: the lines cannot tell these horns "
         "apart, and kolvo-check --try NAME tries them all | Write: a name of its own for each "
         "horn\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(describe(findingsFor(row.horns + kCleanTimes + kCleanDays)), row.findings);
    }
}

TEST(Findings, ErrorsAreWhatKeepsAHornFromSounding) {
    EXPECT_FALSE(
        hasErrors(findingsFor(kCleanHorn + "times: ['08:00:00', '08:00:00']\n" + kCleanDays)));
    EXPECT_TRUE(
        hasErrors(findingsFor(kCleanHorn + "times: ['08:00:00', '8:00:00']\n" + kCleanDays)));
}

}  // namespace
}  // namespace kolvo

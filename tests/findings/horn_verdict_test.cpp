// "No horn can sound": the first cause that holds is named, with what to do;
// a file that can sound gives no line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "findings/horn_verdict.hpp"
#include "support/fake_zone.hpp"

namespace kolvo {
namespace {

using File = HornOutlook::FileState;
using test::utcSeconds;

struct Case {
    const char* name;
    HornOutlook outlook;
    std::string why;  // empty: a horn can sound
};

TEST(HornOutlook, NamesTheFirstCauseThatHolds) {
    HornOutlook noTimes;
    noTimes.timesEmpty = true;
    noTimes.anyMatchableTime = false;
    HornOutlook badDay;
    badDay.anyMatchableDay = false;
    HornOutlook noUrl;
    noUrl.unusableUrl = "url is missing under horn";
    HornOutlook holidays;
    holidays.everyHornDaySilent = true;
    HornOutlook missing = noTimes;
    missing.file = File::kMissing;
    missing.daysEmpty = true;
    HornOutlook unreadable = missing;
    unreadable.file = File::kUnreadable;
    HornOutlook undecodable = missing;
    undecodable.file = File::kUndecodable;
    // Type problems left a timetable that sounds: the decoder's line is enough.
    HornOutlook partlyDecoded;
    partlyDecoded.file = File::kUndecodable;
    HornOutlook badTimeAndUrl = noUrl;
    badTimeAndUrl.anyMatchableTime = false;
    // Special days with times of their own sound without times and days.
    HornOutlook onlySpecialDays = noTimes;
    onlySpecialDays.daysEmpty = true;
    onlySpecialDays.hasSpecialDays = true;
    onlySpecialDays.soundsInComingYear = true;
    HornOutlook onlySpecialDaysNoUrl = onlySpecialDays;
    onlySpecialDaysNoUrl.unusableUrl = "url is missing under horn";
    HornOutlook silentSpecialDays = holidays;
    silentSpecialDays.hasSpecialDays = true;
    HornOutlook bothKeys;
    bothKeys.hornList = HornListFault::kBothKeys;
    HornOutlook emptyList = noUrl;
    emptyList.hornList = HornListFault::kEmptyList;
    HornOutlook longList;
    longList.hornList = HornListFault::kTooMany;
    longList.listedHorns = 70;
    HornOutlook longListNoTimes = longList;
    longListNoTimes.timesEmpty = true;

    const std::vector<Case> cases = {
        {"clean", HornOutlook{}, ""},
        {"missing", missing, "config.yaml is not in the folder kolvo runs in"},
        {"unreadable", unreadable,
         "config.yaml cannot be read (the yamlFile.Get line above says why)"},
        {"undecodable", undecodable,
         "config.yaml does not decode (the Unmarshal line above says where)"},
        {"partly decoded", partlyDecoded, ""},
        {"no times", noTimes, "times is empty"},
        {"no matching day", badDay, "no entry of days can match the clock"},
        {"no url", noUrl, "url is missing under horn"},
        {"time before url", badTimeAndUrl, "no entry of times can match the clock"},
        {"holidays", holidays, "every horn day of the coming year is a holiday"},
        {"only special days", onlySpecialDays, ""},
        {"only special days, no url", onlySpecialDaysNoUrl, "url is missing under horn"},
        {"both horn keys", bothKeys, "horn and horns are both in the file"},
        {"an empty list before its address", emptyList, "horns is empty"},
        {"a long list", longList, "horns has 70 entries, more than the 64 kolvo sounds"},
        {"times before the list", longListNoTimes, "times is empty"},
        {"holidays and silent special days", silentSpecialDays,
         "every horn day of the coming year is a holiday or a silent special day"},
    };
    for (const Case& c : cases) {
        const auto cause = noHornCause(c.outlook);
        EXPECT_EQ(cause ? cause->why : "", c.why) << c.name;
        if (cause) {
            EXPECT_FALSE(cause->whatToDo.empty()) << c.name;
        }
    }
}

// Thursday 2026-12-17 17:19:00 UTC.
const std::int64_t kNow = utcSeconds(2026, 12, 17, 17, 19);

std::optional<NoHornCause> causeOf(const std::string& yaml) {
    config conf;
    EXPECT_FALSE(decodeConfig(yaml + "times: ['08:00:00']\ndays: [Monday]\n", conf)) << yaml;
    return noHornCause(hornOutlook(conf, File::kLoaded, test::FakeZone(), kNow));
}

TEST(HornOutlook, AListOfHornsCanSoundWhileOneOfItsAddressesCanBeSentTo) {
    const std::string listFix =
        "write each horn's address under horns as url: http://... or "
        "https://...";
    const struct {
        const char* horns;
        std::string why;  // empty: a horn can sound
        std::string whatToDo;
    } rows[] = {
        {"horns:\n  - {name: hall, url: 'ftp://h/x'}\n  - {url: http://h/y}\n", "", ""},
        {"horns:\n  - {}\n  - {}\n  - {url: http://h/y}\n", "", ""},
        {"horns:\n  - {url: 'ftp://h/x'}\n  - {url: ''}\n",
         "no horn address under horns can be sent to", listFix},
        // The only entry of a list is told as the one horn is.
        {"horns:\n  - {url: ''}\n", "the horn address is empty", listFix},
        // A plain horn, as it always was.
        {"horn:\n  username: u\n", "the horn address is empty",
         "write the horn's address under horn as url: http://... or https://..."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.horns);
        const std::optional<NoHornCause> cause = causeOf(row.horns);
        EXPECT_EQ(cause ? cause->why : "", row.why);
        EXPECT_EQ(cause ? cause->whatToDo : "", row.whatToDo);
    }
}

// A file of special days alone (kNow is Thursday 2026-12-17): when none sounds
// in the coming year the verdict says where they lie, or why none could be
// used, and never that times is empty.
TEST(HornOutlook, AFileOfSpecialDaysAloneSaysWhereTheyLieOrWhyNoneCounts) {
    const std::string ahead =
        "list special days that lie ahead under special, or write times "
        "and days";
    const struct {
        const char* special;
        std::string why;  // empty: a horn can sound
        std::string whatToDo;
    } rows[] = {
        {"[{dates: [2026-03-01, 2026-12-01..2026-12-16], times: ['09:00:00']}]",
         "the special days listed are all past", ahead},
        // Today's own times, all past by now.
        {"[{dates: [2026-12-17], times: ['09:00:00']}]", "the special days listed are all past",
         ahead},
        {"[{dates: [2028-03-01], times: ['09:00:00']}]",
         "the special days listed are more than a year ahead",
         "kolvo looks one year ahead: list special days within it under special, or write times "
         "and days"},
        {"[{dates: [2025-03-01], times: ['09:00:00']}, {dates: [2028-03-01], times: "
         "['09:00:00']}]",
         "the special days listed are all past or more than a year ahead", ahead},
        {"[{dates: [2027-03-01], times: ['8:00']}]",
         "no entry under special can be used (the Special day ignored lines above say why)",
         "write times as HH:MM:SS on the 24-hour clock, such as 08:00:00"},
        {"[{dates: [2027-03-01]}]",
         "no entry under special can be used (the Special day ignored lines above say why)",
         "correct the entries under special"},
        // Silent special days sound nothing wherever they lie: times is what is missing.
        {"[{dates: [2027-03-01], times: []}]", "times is empty",
         "write times as HH:MM:SS on the 24-hour clock, such as 08:00:00"},
        // A yearly date comes round within the year: only a holiday can silence it.
        {"[{dates: ['--03-01'], times: ['09:00:00']}]", "", ""},
        {"[{dates: [2027-03-01], times: ['09:00:00']}]", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.special);
        config conf;
        EXPECT_FALSE(decodeConfig(std::string("horn: {url: http://h/x}\ntimes: []\ndays: "
                                              "[Monday]\nspecial: ") +
                                      row.special + "\n",
                                  conf));
        const std::optional<NoHornCause> cause =
            noHornCause(hornOutlook(conf, File::kLoaded, test::FakeZone(), kNow));
        EXPECT_EQ(cause ? cause->why : "", row.why);
        EXPECT_EQ(cause ? cause->whatToDo : "", row.whatToDo);
    }
}

// A root time written like 8:00 is a time that cannot match, never an empty list.
TEST(HornOutlook, ATimeNotWrittenHhMmSsGetsTheTimeAdvice) {
    config conf;
    EXPECT_FALSE(decodeConfig("horn: {url: http://h/x}\ntimes: ['8:00']\ndays: [Monday]\n", conf));
    const std::optional<NoHornCause> cause =
        noHornCause(hornOutlook(conf, File::kLoaded, test::FakeZone(), kNow));
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->why, "no entry of times can match the clock");
    EXPECT_EQ(cause->whatToDo, "write times as HH:MM:SS on the 24-hour clock, such as 08:00:00");
}

}  // namespace
}  // namespace kolvo

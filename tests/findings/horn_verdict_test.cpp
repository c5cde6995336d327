// "No horn can sound": the first cause that holds is named, with what to do;
// a file that can sound gives no line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "findings/horn_verdict.hpp"

namespace kolvo {
namespace {

using File = HornOutlook::FileState;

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

}  // namespace
}  // namespace kolvo

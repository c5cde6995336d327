// Holiday entries: the three forms, their faults, and the local dates each covers.
#include "config/holidays.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo {
namespace {

using namespace std::chrono;

year_month_day ymd(int y, unsigned m, unsigned d) {
    return year{y} / month{m} / day{d};
}

// The date in failure messages.
std::string dateText(const year_month_day& d) {
    return std::to_string(static_cast<int>(d.year())) + "-" +
           std::to_string(static_cast<unsigned>(d.month())) + "-" +
           std::to_string(static_cast<unsigned>(d.day()));
}

TEST(HolidayEntry, ReadsTheThreeForms) {
    struct {
        const char* text;
        HolidayForm form;
        year_month_day first;
        year_month_day last;
    } cases[] = {
        {"2026-12-25", HolidayForm::kDate, ymd(2026, 12, 25), ymd(2026, 12, 25)},
        {"2028-02-29", HolidayForm::kDate, ymd(2028, 2, 29), ymd(2028, 2, 29)},
        {"2026-12-24..2027-01-06", HolidayForm::kRange, ymd(2026, 12, 24), ymd(2027, 1, 6)},
        {"2026-05-01..2026-05-01", HolidayForm::kRange, ymd(2026, 5, 1), ymd(2026, 5, 1)},
        {"--12-25", HolidayForm::kYearly, ymd(0, 12, 25), ymd(0, 12, 25)},
        {"--02-29", HolidayForm::kYearly, ymd(0, 2, 29), ymd(0, 2, 29)},
    };
    for (const auto& c : cases) {
        Result<Holiday> entry = parseHoliday(c.text);
        ASSERT_TRUE(entry) << c.text << ": " << entry.error().text;
        EXPECT_EQ(entry.value().text, c.text);
        EXPECT_EQ(entry.value().form, c.form) << c.text;
        EXPECT_EQ(entry.value().first, c.first) << c.text;
        EXPECT_EQ(entry.value().last, c.last) << c.text;
    }
}

TEST(HolidayEntry, FaultsNameTheEntryAndWhatIsWrong) {
    const std::string notAForm =
        " is not a date (YYYY-MM-DD), a range (YYYY-MM-DD..YYYY-MM-DD) or a yearly date (--MM-DD)";
    struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"2027-02-30", "\"2027-02-30\": no such date"},
        {"2027-02-29", "\"2027-02-29\": no such date"},
        {"2026-13-01", "\"2026-13-01\": no such date"},
        {"2026-04-31", "\"2026-04-31\": no such date"},
        {"2026-00-10", "\"2026-00-10\": no such date"},
        {"--04-31", "\"--04-31\": no such date"},
        {"--02-30", "\"--02-30\": no such date"},
        {"--13-01", "\"--13-01\": no such date"},
        {"2026-12-20..2027-02-30", "\"2026-12-20..2027-02-30\": no such date"},
        {"2027-01-06..2026-12-24", "\"2027-01-06..2026-12-24\": the range ends before it starts"},
        {"", "\"\"" + notAForm},
        {"2026-1-5", "\"2026-1-5\"" + notAForm},
        {"26-12-25", "\"26-12-25\"" + notAForm},
        {"2026/12/25", "\"2026/12/25\"" + notAForm},
        {" 2026-12-25", "\" 2026-12-25\"" + notAForm},
        {"2026-12-25 ", "\"2026-12-25 \"" + notAForm},
        {"2026-12-25T00:00:00", "\"2026-12-25T00:00:00\"" + notAForm},
        {"12-25", "\"12-25\"" + notAForm},
        {"--12-25..--12-26", "\"--12-25..--12-26\"" + notAForm},
        {"2026-12-24..", "\"2026-12-24..\"" + notAForm},
        {"..2026-12-24", "\"..2026-12-24\"" + notAForm},
        {"2026-12-24...2026-12-26", "\"2026-12-24...2026-12-26\"" + notAForm},
        {"2026-12-24..2026-12-26..2026-12-28", "\"2026-12-24..2026-12-26..2026-12-28\"" + notAForm},
        {"Christmas", "\"Christmas\"" + notAForm},
        {"２０２６-12-25", "\"２０２６-12-25\"" + notAForm},
        // Control characters in an entry are escaped, never written to the console.
        {"2026-12-25\x1b[2J", "\"2026-12-25\\x1b[2J\"" + notAForm},
    };
    for (const auto& c : cases) {
        Result<Holiday> entry = parseHoliday(c.text);
        ASSERT_FALSE(entry) << c.text;
        EXPECT_EQ(entry.error().text, c.error);
    }
}

TEST(HolidayEntry, ABadEntryIsLeftOutAndTheOthersCount) {
    HolidayList list = parseHolidays({"2026-12-25", "2027-02-30", "--01-01", "soon"});
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].text, "2026-12-25");
    EXPECT_EQ(list.entries[1].text, "--01-01");
    ASSERT_EQ(list.faults.size(), 2u);
    EXPECT_EQ(list.faults[0].text, "\"2027-02-30\": no such date");
    EXPECT_EQ(list.faults[1].text.substr(0, 7), "\"soon\" ");
}

TEST(HolidayCover, ADateCoversThatDayAlone) {
    Holiday h = parseHoliday("2026-12-25").value();
    EXPECT_TRUE(covers(h, ymd(2026, 12, 25)));
    EXPECT_FALSE(covers(h, ymd(2026, 12, 24)));
    EXPECT_FALSE(covers(h, ymd(2026, 12, 26)));
    EXPECT_FALSE(covers(h, ymd(2027, 12, 25)));
}

TEST(HolidayCover, ARangeCoversBothEndsAndAcrossTheYearEnd) {
    Holiday h = parseHoliday("2026-12-24..2027-01-06").value();
    for (year_month_day d :
         {ymd(2026, 12, 24), ymd(2026, 12, 31), ymd(2027, 1, 1), ymd(2027, 1, 6)}) {
        EXPECT_TRUE(covers(h, d)) << dateText(d);
    }
    for (year_month_day d :
         {ymd(2026, 12, 23), ymd(2027, 1, 7), ymd(2025, 12, 25), ymd(2027, 12, 25)}) {
        EXPECT_FALSE(covers(h, d)) << dateText(d);
    }
}

TEST(HolidayCover, AYearlyDateCoversItEveryYear) {
    Holiday h = parseHoliday("--12-25").value();
    for (int y : {1999, 2026, 2027, 2100}) {
        EXPECT_TRUE(covers(h, ymd(y, 12, 25))) << y;
        EXPECT_FALSE(covers(h, ymd(y, 12, 24))) << y;
        EXPECT_FALSE(covers(h, ymd(y, 11, 25))) << y;
    }
}

TEST(HolidayCover, TheTwentyNinthOfFebruaryOnlyInLeapYears) {
    Holiday yearly = parseHoliday("--02-29").value();
    EXPECT_TRUE(covers(yearly, ymd(2028, 2, 29)));
    // In a year without that day, no day is silent: neither 28 February nor 1 March.
    int silent = 0;
    for (sys_days d = sys_days{ymd(2027, 1, 1)}; d < sys_days{ymd(2028, 1, 1)}; d += days{1}) {
        silent += covers(yearly, year_month_day{d}) ? 1 : 0;
    }
    EXPECT_EQ(silent, 0);
    Holiday leapDay = parseHoliday("2028-02-29").value();
    EXPECT_TRUE(covers(leapDay, ymd(2028, 2, 29)));
    EXPECT_FALSE(covers(leapDay, ymd(2028, 3, 1)));
}

TEST(HolidayCover, TheFirstCoveringEntryAnswers) {
    HolidayList list = parseHolidays({"--12-25", "2026-12-24..2027-01-06", "2026-12-24"});
    const Holiday* h = holidayOn(list.entries, ymd(2026, 12, 24));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->text, "2026-12-24..2027-01-06");
    h = holidayOn(list.entries, ymd(2026, 12, 25));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->text, "--12-25");
    EXPECT_EQ(holidayOn(list.entries, ymd(2027, 1, 7)), nullptr);
    EXPECT_EQ(holidayOn({}, ymd(2026, 12, 25)), nullptr);
}

}  // namespace
}  // namespace kolvo

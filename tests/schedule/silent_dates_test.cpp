/*
 * Checks how a date is found to be silent and which cause is given for it. A SilentDate is called
 * with a date and gives back a cause or nullopt; it tests as false when there is nothing it could
 * silence, so callers can ask that before calling it. silentDatesOf builds one from the holidays
 * of a config, and eitherSilent joins two.
 */
#include "schedule/silent_dates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace kolvo {
namespace {

using namespace std::chrono;

year_month_day ymd(int y, unsigned m, unsigned d) {
    return year{y} / month{m} / day{d};
}

TEST(SilentDates, HolidaysNameTheFirstEntryThatCoversADate) {
    config conf;
    // "bogus" is no date and is passed over without spoiling the valid entries before it.
    conf.Holidays = std::vector<std::string>{"2026-12-24..2027-01-06", "2026-12-25", "bogus"};
    const SilentDate silent = silentDatesOf(conf);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent(ymd(2026, 12, 25)), "holiday 2026-12-24..2027-01-06");
    EXPECT_EQ(silent(ymd(2027, 1, 7)), std::nullopt);
}

TEST(SilentDates, NoEntryThatCountsSilencesNothing) {
    config conf;
    EXPECT_FALSE(silentDatesOf(conf));
    conf.Holidays = std::vector<std::string>{"2026-13-01"};
    EXPECT_FALSE(silentDatesOf(conf));
    EXPECT_FALSE(eitherSilent({}, {}));
}

TEST(SilentDates, EitherNamesTheFirstCauseThenTheSecond) {
    const SilentDate first = [](const year_month_day& date) -> std::optional<std::string> {
        return date.day() == day{1} ? std::optional<std::string>("first") : std::nullopt;
    };
    const SilentDate second = [](const year_month_day& date) -> std::optional<std::string> {
        return date.month() == January ? std::optional<std::string>("second") : std::nullopt;
    };
    const SilentDate both = eitherSilent(first, second);
    // 1 January satisfies both, so this shows the order.
    EXPECT_EQ(both(ymd(2027, 1, 1)), "first");
    EXPECT_EQ(both(ymd(2027, 1, 2)), "second");
    EXPECT_EQ(both(ymd(2027, 2, 2)), std::nullopt);
    EXPECT_EQ(eitherSilent({}, second)(ymd(2027, 1, 2)), "second");
}

}  // namespace
}  // namespace kolvo

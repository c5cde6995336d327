// The earlier special entry that shares a date with each entry, found for all
// of them at once: the same entry as a date-by-date comparison of every pair,
// for single dates, ranges (some longer than a year), yearly dates and
// 29 February, some of them past.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/holidays.hpp"
#include "findings/special_overlap.hpp"
#include "schedule/calendar.hpp"

namespace kolvo {
namespace {

using std::chrono::year_month_day;

constexpr year_month_day kToday{std::chrono::year{2026}, std::chrono::March, std::chrono::day{10}};
// Every dated entry below ends before this: a yearly date is compared up to it.
constexpr year_month_day kHorizon{std::chrono::year{2037}, std::chrono::January,
                                  std::chrono::day{1}};

// A small fixed generator: the same entries on every run.
class Numbers {
  public:
    unsigned next(unsigned below) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state_ >> 33) % below);
    }

  private:
    std::uint64_t state_ = 2026;
};

std::string dateText(const year_month_day& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

Holiday randomDate(Numbers& numbers) {
    const unsigned kind = numbers.next(40);
    if (kind == 0) {
        const unsigned month = 1 + numbers.next(12);
        const unsigned day = month == 2 && numbers.next(3) == 0 ? 29 : 1 + numbers.next(28);
        char text[8];
        std::snprintf(text, sizeof text, "--%02u-%02u", month, day);
        return parseHoliday(text).value();
    }
    // From a year before today to eight years after.
    const year_month_day first = plusDays(kToday, static_cast<int>(numbers.next(9 * 365)) - 365);
    if (kind < 30) {
        return parseHoliday(dateText(first)).value();
    }
    const int length =
        kind == 39 ? 300 + static_cast<int>(numbers.next(500)) : static_cast<int>(numbers.next(20));
    return parseHoliday(dateText(first) + ".." + dateText(plusDays(first, length))).value();
}

// The days from today to the horizon that `day` covers.
std::set<std::int64_t> daysOf(const SpecialDay& day) {
    std::set<std::int64_t> days;
    for (year_month_day date = kToday; date < kHorizon; date = plusDays(date, 1)) {
        for (const Holiday& entry : day.dates) {
            const bool covers =
                entry.form == HolidayForm::kYearly
                    ? entry.first.month() == date.month() && entry.first.day() == date.day()
                    : !(date < entry.first) && !(entry.last < date);
            if (covers) {
                days.insert(dayNumber(date));
            }
        }
    }
    return days;
}

TEST(SpecialOverlap, FindsTheFirstEarlierEntryThatADayByDayComparisonFinds) {
    Numbers numbers;
    std::vector<SpecialDay> days(300);
    for (std::size_t i = 0; i < days.size(); ++i) {
        days[i].number = i + 1;
        const unsigned count = 1 + numbers.next(2);
        for (unsigned d = 0; d < count; ++d) {
            days[i].dates.push_back(randomDate(numbers));
        }
    }
    std::vector<std::set<std::int64_t>> covered;
    for (const SpecialDay& day : days) {
        covered.push_back(daysOf(day));
    }
    const SpecialOverlap overlap(days, kToday);
    std::size_t found = 0;
    for (std::size_t j = 0; j < days.size(); ++j) {
        std::optional<std::size_t> expected;
        for (std::size_t i = 0; i < j && !expected; ++i) {
            for (const std::int64_t day : covered[j]) {
                if (covered[i].count(day)) {
                    expected = i;
                    break;
                }
            }
        }
        found += expected.has_value();
        EXPECT_EQ(overlap.earlierSharing(j), expected) << "entry " << j + 1;
    }
    // Both answers occur often enough to matter.
    EXPECT_GT(found, 50u);
    EXPECT_LT(found, days.size() - 50);
}

TEST(SpecialOverlap, AYearlyTwentyNinthOfFebruaryMeetsOnlyARangeThatHoldsOne) {
    std::vector<SpecialDay> days(3);
    days[0].dates = {parseHoliday("2029-03-01..2030-03-31").value()};  // 396 days, no leap day
    days[1].dates = {parseHoliday("--02-29").value()};
    days[2].dates = {parseHoliday("2027-06-01..2028-06-01").value()};  // holds 2028-02-29
    const SpecialOverlap overlap(days, kToday);
    EXPECT_EQ(overlap.earlierSharing(1), std::nullopt);
    EXPECT_EQ(overlap.earlierSharing(2), std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace kolvo

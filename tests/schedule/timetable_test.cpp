/*
 * Checks the step from configured text to a weekly timetable. Entries are compared as text with
 * what the clock itself would print, so timeOfDayText fixes the form that matchableTime and
 * matchableDay accept. timetableOf then counts the entries that match, and requestsPerWeek is the
 * number of pairs they form.
 */
#include "schedule/timetable.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/utc_calendar.hpp"

namespace kolvo {
namespace {

std::tm fieldsOf(std::int64_t epochSeconds) {
    return test::utcFields(epochSeconds);
}

std::int64_t at(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return test::utcSeconds(y, m, d, hh, mm, ss);
}

Timetable tableOf(std::vector<std::string> times, std::vector<std::string> days) {
    config conf;
    conf.Times = std::move(times);
    conf.Days = std::move(days);
    return timetableOf(conf);
}

TEST(ScheduleText, TimeOfDayIsEightCharactersZeroPadded) {
    EXPECT_EQ(timeOfDayText(fieldsOf(at(2024, 1, 1, 8, 0, 0))), "08:00:00");
    EXPECT_EQ(timeOfDayText(fieldsOf(at(2024, 1, 1, 0, 0, 0))), "00:00:00");
    EXPECT_EQ(timeOfDayText(fieldsOf(at(2024, 1, 1, 23, 59, 59))), "23:59:59");
    EXPECT_EQ(timeOfDayText(fieldsOf(at(2024, 1, 1, 7, 5, 9))), "07:05:09");
    EXPECT_EQ(secondOfDayText(7 * 3600 + 5 * 60 + 9), "07:05:09");
}

TEST(TimetableEntries, OnlyTheClocksOwnTextCanMatch) {
    const struct {
        const char* text;
        // The second of the day, or empty for a text that the clock cannot print: "24:00:00" and
        // "08:60:00" are out of range, the others have the wrong length.
        std::optional<int> second;
    } times[] = {
        {"00:00:00", 0},  {"23:59:59", 86399}, {"08:00:00", 28800},
        {"24:00:00", {}}, {"8:00:00", {}},     {"08:00", {}},
        {"08:60:00", {}}, {"08:00:00 ", {}},   {"", {}},
    };
    for (const auto& c : times) {
        EXPECT_EQ(matchableTime(c.text), c.second) << c.text;
    }
    EXPECT_EQ(matchableDay("Sunday"), 0);
    EXPECT_EQ(matchableDay("Saturday"), 6);
    EXPECT_EQ(matchableDay("monday"), std::nullopt);
    EXPECT_EQ(matchableDay("Mon"), std::nullopt);
    EXPECT_EQ(matchableDay(""), std::nullopt);
}

TEST(Timetable, AWeekCountsEveryPairOfMatchingEntries) {
    EXPECT_EQ(tableOf({"08:00:00", "12:30:00", "15:45:00"},
                      {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"})
                  .requestsPerWeek(),
              15);
    // Two times by two days make 4: repeated entries count again, while "8:00" and "Sun" match
    // nothing and add no pair.
    EXPECT_EQ(
        tableOf({"08:00:00", "08:00:00", "8:00"}, {"Monday", "Monday", "Sun"}).requestsPerWeek(),
        4);
    EXPECT_EQ(tableOf({"08:00:00"}, {}).requestsPerWeek(), 0);
}

}  // namespace
}  // namespace kolvo

// Why a time, day or holiday entry never matches the clock or does not count,
// and what was most likely meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kolvo {

struct EntryAdvice {
    std::string why;                   // the reason, in a few words
    std::optional<std::string> write;  // the entry to write instead, when one is clear
};

// Nothing for a time the clock's text can equal (see matchableTime).
// "8:00:00" -> write 08:00:00; "08:00" -> 08:00:00; "3:45 PM" -> 15:45:00;
// "24:00:00", "" -> a reason only.
std::optional<EntryAdvice> adviseTime(std::string_view text);

// Nothing for an exact English weekday name. "monday", "MON", "Montag",
// "Wensday" -> write Monday / Monday / Monday / Wednesday.
std::optional<EntryAdvice> adviseDay(std::string_view text);

// Nothing for a holidays entry that counts (see holidays.hpp); the reason is
// the one the program's "Holiday ignored" line gives. "2026-1-5" -> write
// 2026-01-05; "24.12.2026" (day first) -> 2026-12-24; "2027-01-06..2026-12-24"
// -> 2026-12-24..2027-01-06; "2027-02-30" -> a reason only.
std::optional<EntryAdvice> adviseHoliday(std::string_view text);

}  // namespace kolvo

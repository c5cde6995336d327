// Entries of times and days that the clock never matches, and entries listed
// more than once.
#include <algorithm>
#include <string>
#include <vector>

#include "check/entry_advice.hpp"
#include "check/findings.hpp"
#include "common/quote.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using Matchable = bool (*)(std::string_view);

// Matchable entries written more than once, in the order of their first entry.
void findRepeats(const std::vector<std::string>& entries, Matchable matchable,
                 const std::string& noun, const std::string& effect, std::vector<Finding>& out) {
    std::vector<std::string> done;
    for (const std::string& entry : entries) {
        if (!matchable(entry) || std::find(done.begin(), done.end(), entry) != done.end()) {
            continue;
        }
        done.push_back(entry);
        const auto count = std::count(entries.begin(), entries.end(), entry);
        if (count > 1) {
            const std::string times = std::to_string(count) + " times";
            out.push_back({Severity::kNotice,
                           noun + " listed " + times + ": " + quoted(entry),
                           {{"Effect", "the horn sounds " + times + " " + effect}}});
        }
    }
}

}  // namespace

void findTimetableProblems(const CheckContext& context, std::vector<Finding>& out) {
    findFaultyEntries(context.conf.Times, adviseTime, "Time never matches: ", out);
    findFaultyEntries(context.conf.Days, adviseDay, "Day never matches: ", out);
    findRepeats(
        context.conf.Times, [](std::string_view t) { return matchableTime(t).has_value(); }, "Time",
        "in that second", out);
    findRepeats(
        context.conf.Days, [](std::string_view d) { return matchableDay(d).has_value(); }, "Day",
        "at each of its times that day", out);
}

}  // namespace kolvo

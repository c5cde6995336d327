// Entries of times and days that the clock never matches, and entries listed
// more than once.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/entry_advice.hpp"
#include "check/findings.hpp"
#include "common/quote.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

using Matchable = bool (*)(std::string_view);

// Matchable entries written more than once, in the order of their first entry:
// one counting pass through a hash table, then one pass in file order.
void findRepeats(const std::vector<std::string>& entries, Matchable matchable,
                 const std::string& noun, const std::string& effect, std::vector<Finding>& out) {
    std::unordered_map<std::string_view, std::size_t> counts;
    for (const std::string& entry : entries) {
        if (matchable(entry)) {
            ++counts[entry];
        }
    }
    for (const std::string& entry : entries) {
        const auto found = counts.find(entry);
        if (found == counts.end() || found->second < 2) {
            continue;
        }
        const std::string times = std::to_string(found->second) + " times";
        out.push_back({Severity::kNotice,
                       noun + " listed " + times + ": " + quoted(entry),
                       {{"Effect", "the horn sounds " + times + " " + effect}}});
        counts.erase(found);  // reported at its first entry only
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

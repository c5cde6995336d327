/*
 * Explains why a text does not match as a time of day and, where a time can be read from it,
 * suggests that time. adviseTime gives nothing for a text matchableTime accepts. Otherwise it
 * trims blanks, takes off an am or pm ending, splits the rest at colons, drops a fraction of the
 * seconds and checks the ranges. Only then does it choose which cause to name, so each answer from
 * there on carries a suggestion.
 */
#include <vector>

#include "check/entry_advice.hpp"
#include "check/name_match.hpp"
#include "common/ascii.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

bool allDigits(std::string_view text) {
    // An empty field is no number: "8::00" is turned down through this, before std::stoi could
    // throw on it.
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The fields are views into the caller's text, which must outlive them unchanged. There is at
// least one: a text without a colon comes back whole.
std::vector<std::string_view> splitAtColons(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
         colon = text.find(':')) {
        fields.push_back(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    fields.push_back(text);
    return fields;
}

// "am" or "pm" (also "a.m.", "p.m.", any case) at the end of the text, removed.
std::optional<bool> takeMeridiem(std::string& lowered) {
    for (const auto& [suffix, afternoon] : {std::pair{"a.m.", false}, std::pair{"p.m.", true},
                                            std::pair{"am", false}, std::pair{"pm", true}}) {
        const std::string_view s = suffix;
        // Strictly longer, so a bare "pm" stays as it is and is later refused for its form.
        if (lowered.size() > s.size() && lowered.ends_with(s)) {
            lowered.resize(lowered.size() - s.size());
            lowered = std::string(trimBlanks(lowered));
            return afternoon;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<EntryAdvice> adviseTime(std::string_view text) {
    if (matchableTime(text)) {
        return std::nullopt;
    }
    const std::string kForm = "not HH:MM:SS on the 24-hour clock";
    if (text.empty()) {
        return EntryAdvice{"the entry is empty", std::nullopt};
    }
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) {
        return EntryAdvice{"the entry is only blanks", std::nullopt};
    }
    if (matchableTime(trimmed)) {
        return EntryAdvice{"blanks around the time", std::string(trimmed)};
    }

    std::string core = unicodeLower(trimmed);
    const std::optional<bool> afternoon = takeMeridiem(core);
    // Split only after takeMeridiem, which rewrites `core`; the views would not survive that.
    std::vector<std::string_view> fields = splitAtColons(core);
    bool fraction = false;
    if (fields.size() == 3) {
        // Seconds with a fraction: 08:00:00.0
        std::string_view& seconds = fields[2];
        if (const std::size_t dot = seconds.find('.'); dot != std::string_view::npos) {
            if (!allDigits(seconds.substr(dot + 1))) {
                return EntryAdvice{kForm, std::nullopt};
            }
            // Cut off, not rounded: 07:59:59.9 leads to 07:59:59.
            seconds = seconds.substr(0, dot);
            fraction = true;
        }
    }
    // One field is enough only with am or pm: "8 pm" goes on, "8" does not.
    if (fields.size() > 3 || (fields.size() == 1 && !afternoon)) {
        return EntryAdvice{kForm, std::nullopt};
    }
    int values[3] = {0, 0, 0};
    bool shortField = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The limit of two digits also keeps std::stoi within range.
        if (!allDigits(fields[i]) || fields[i].size() > 2) {
            return EntryAdvice{kForm, std::nullopt};
        }
        shortField = shortField || fields[i].size() < 2;
        values[i] = std::stoi(std::string(fields[i]));
    }
    int hours = values[0];
    if (afternoon) {
        if (hours < 1 || hours > 12) {
            return EntryAdvice{"hours on a 12-hour clock run from 1 to 12", std::nullopt};
        }
        // 12 counts as 0 before the half day is added: 12 am gives 0, 12 pm gives 12, 8 pm gives
        // 20.
        hours = hours % 12 + (*afternoon ? 12 : 0);
    } else if (hours > 23) {
        return EntryAdvice{"hours run from 00 to 23", std::nullopt};
    }
    if (values[1] > 59 || values[2] > 59) {
        return EntryAdvice{"minutes and seconds run from 00 to 59", std::nullopt};
    }
    // Fields left out are zero: "8:30 pm" gives 20 * 3600 + 30 * 60 + 0 = 73800.
    const std::string meant = secondOfDayText(hours * 3600 + values[1] * 60 + values[2]);
    // Several causes can hold at once; "8:30 pm" also lacks seconds and a digit. Only the first is
    // named, but the suggestion mends them all.
    if (afternoon) {
        return EntryAdvice{"there is no 12-hour form", meant};
    }
    if (fields.size() == 2) {
        return EntryAdvice{"the seconds are missing", meant};
    }
    if (fraction) {
        return EntryAdvice{"fractions of a second never match", meant};
    }
    if (shortField) {
        return EntryAdvice{"every field needs two digits", meant};
    }
    return EntryAdvice{kForm, meant};
}

}  // namespace kolvo

/*
 * Explains why a text does not match as a weekday and, where it can tell, which English name was
 * meant. adviseDay gives nothing for a text matchableDay accepts; otherwise it tries one cause
 * after another and the first that fits is the answer, so the order of the checks decides the
 * wording. From the letter-case check on, they all compare the same trimmed, lowered copy. Days
 * travel as numbers from 0 for Sunday, and englishName turns them into the suggested spelling.
 */
#include <array>
#include <utility>

#include "check/entry_advice.hpp"
#include "check/name_match.hpp"
#include "common/ascii.hpp"
#include "schedule/timetable.hpp"

namespace kolvo {
namespace {

// Weekday names in other languages, in lower case, with the weekday they name
// (0 is Sunday). Names shared by two languages name the same day.
constexpr std::pair<std::string_view, int> kOtherLanguages[] = {
    // German
    {"sonntag", 0},
    {"montag", 1},
    {"dienstag", 2},
    {"mittwoch", 3},
    {"donnerstag", 4},
    {"freitag", 5},
    {"samstag", 6},
    {"sonnabend", 6},
    // French
    {"dimanche", 0},
    {"lundi", 1},
    {"mardi", 2},
    {"mercredi", 3},
    {"jeudi", 4},
    {"vendredi", 5},
    {"samedi", 6},
    // Spanish
    {"domingo", 0},
    {"lunes", 1},
    {"martes", 2},
    {"miércoles", 3},
    {"miercoles", 3},
    {"jueves", 4},
    {"viernes", 5},
    {"sábado", 6},
    {"sabado", 6},
    // Italian
    {"domenica", 0},
    {"lunedì", 1},
    {"lunedi", 1},
    {"martedì", 2},
    {"martedi", 2},
    {"mercoledì", 3},
    {"mercoledi", 3},
    {"giovedì", 4},
    {"giovedi", 4},
    {"venerdì", 5},
    {"venerdi", 5},
    {"sabato", 6},
    // Portuguese
    {"segunda", 1},
    {"segunda-feira", 1},
    {"terça", 2},
    {"terça-feira", 2},
    {"terca", 2},
    {"terca-feira", 2},
    {"quarta", 3},
    {"quarta-feira", 3},
    {"quinta", 4},
    {"quinta-feira", 4},
    {"sexta", 5},
    {"sexta-feira", 5},
    // Dutch
    {"zondag", 0},
    {"maandag", 1},
    {"dinsdag", 2},
    {"woensdag", 3},
    {"donderdag", 4},
    {"vrijdag", 5},
    {"zaterdag", 6},
    // Swedish, Danish, Norwegian
    {"söndag", 0},
    {"søndag", 0},
    {"måndag", 1},
    {"mandag", 1},
    {"tisdag", 2},
    {"tirsdag", 2},
    {"onsdag", 3},
    {"torsdag", 4},
    {"fredag", 5},
    {"lördag", 6},
    {"lørdag", 6},
    // Polish
    {"niedziela", 0},
    {"poniedziałek", 1},
    {"wtorek", 2},
    {"środa", 3},
    {"czwartek", 4},
    {"piątek", 5},
    {"sobota", 6},
    // Russian
    {"воскресенье", 0},
    {"понедельник", 1},
    {"вторник", 2},
    {"среда", 3},
    {"четверг", 4},
    {"пятница", 5},
    {"суббота", 6},
    // Turkish
    {"pazar", 0},
    {"pazartesi", 1},
    {"salı", 2},
    {"çarşamba", 3},
    {"perşembe", 4},
    {"cuma", 5},
    {"cumartesi", 6},
};

// The position is the day number, so the order must agree with the numbers in kOtherLanguages and
// with those weekdayName takes.
constexpr std::array<std::string_view, 7> kEnglishLower = {
    "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// The day whose English name starts with `lowered` (two letters or more, a
// final dot allowed), when only one does.
std::optional<int> abbreviated(std::string_view lowered) {
    // Only one dot goes: "mon." is read as "mon" and gives 1, while "mon.." keeps a dot and fits
    // no name.
    if (lowered.ends_with('.')) {
        lowered.remove_suffix(1);
    }
    // Two letters tell the seven names apart (su, mo, tu, we, th, fr, sa). Without this bound a
    // lone "m" would pass for Monday, the only name it starts.
    if (lowered.size() < 2) {
        return std::nullopt;
    }
    std::optional<int> found;
    for (int day = 0; day < 7; ++day) {
        if (kEnglishLower[static_cast<std::size_t>(day)].starts_with(lowered)) {
            if (found) {
                return std::nullopt;
            }
            found = day;
        }
    }
    return found;
}

std::string englishName(int day) {
    return std::string(weekdayName(day));
}

}  // namespace

std::optional<EntryAdvice> adviseDay(std::string_view text) {
    if (matchableDay(text)) {
        return std::nullopt;
    }
    if (text.empty()) {
        return EntryAdvice{"the entry is empty", std::nullopt};
    }
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) {
        return EntryAdvice{"the entry is only blanks", std::nullopt};
    }
    // A text with another fault besides its blanks does not match here either; a later check
    // answers it and the blanks go unmentioned.
    if (const auto day = matchableDay(trimmed)) {
        return EntryAdvice{"blanks around the name", englishName(*day)};
    }
    const std::string lowered = unicodeLower(trimmed);
    for (int day = 0; day < 7; ++day) {
        if (lowered == kEnglishLower[static_cast<std::size_t>(day)]) {
            return EntryAdvice{"the letter case differs", englishName(day)};
        }
    }
    // Stands before the closest-name search, so that "wed" is called an abbreviation and not a
    // misspelling.
    if (const auto day = abbreviated(lowered)) {
        return EntryAdvice{"abbreviated names never match", englishName(*day)};
    }
    // Whole names only, and also before the closest-name search: "mandag" is answered as another
    // language's Monday, however near it is to "monday".
    for (const auto& [name, day] : kOtherLanguages) {
        if (lowered == name) {
            return EntryAdvice{"day names are English", englishName(day)};
        }
    }
    // The search gives back a name, not its number, so the loop looks the day up again in the same
    // table.
    if (const auto meant = closestName(lowered, kEnglishLower)) {
        for (int day = 0; day < 7; ++day) {
            if (*meant == kEnglishLower[static_cast<std::size_t>(day)]) {
                return EntryAdvice{"misspelt", englishName(day)};
            }
        }
    }
    return EntryAdvice{"not an English weekday name (Monday to Sunday)", std::nullopt};
}

}  // namespace kolvo

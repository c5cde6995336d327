// Whether any horn can sound in the coming year, and if not, the one line that
// says why and what to do: kolvo's own word at start and after each reload,
// after the findings that keep a single horn from sounding.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console_logger.hpp"

namespace kolvo {

// What kolvo knows at start about the file and what it sets up, in the order
// the causes are told: the first one that holds is the one named.
struct HornOutlook {
    enum class FileState {
        kLoaded,
        kMissing,     // nothing is there
        kUnreadable,  // the account may not read it
        kNotAFile,    // a folder, a named pipe, a device or a socket
        kTooLarge,
        kReadFailed,  // any other failure of the read
        kUndecodable,
    };
    FileState file = FileState::kLoaded;
    bool timesEmpty = false;
    bool anyMatchableTime = true;  // an entry of times that the clock's text can equal
    bool daysEmpty = false;
    bool anyMatchableDay = true;  // an entry of days that a weekday's name can equal
    // Empty when the horn address can be sent to; else what is wrong with it
    // ("url is missing under horn", "the horn address does not parse", ...).
    std::string unusableUrl;
    bool everyHornDaySilent = false;  // holidays cover every horn day of the coming year
    // Special days are in the file; with their own times they can sound where
    // `times` and `days` cannot.
    bool hasSpecialDays = false;
    // A date of the coming year has a horn time: holidays and special days counted.
    bool soundsInComingYear = false;
};

struct NoHornCause {
    std::string why;
    std::string whatToDo;
};

// Nothing when a horn can sound; otherwise the first cause that holds.
std::optional<NoHornCause> noHornCause(const HornOutlook& outlook);

// The error line "No horn can sound" with "Why" and "What to do", when a cause holds.
void logNoHorn(const HornOutlook& outlook, const ConsoleLogger& log);

}  // namespace kolvo

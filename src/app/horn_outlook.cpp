/*
 * Picks the one reason why no horn can sound and pairs it with advice. noHornCause goes through
 * the outlook in a fixed order and returns at the first match: the file, times and days, the horn
 * address, then silent days. fileCause and timetableCause supply the texts for the first two
 * groups. logNoHorn writes the result as a single error line, or nothing when no cause holds.
 */
#include "app/horn_outlook.hpp"

namespace kolvo {
namespace {

constexpr const char* kAskCheck = "; kolvo-check in the same folder names the fix";

NoHornCause fileCause(HornOutlook::FileState state) {
    switch (state) {
        case HornOutlook::FileState::kMissing:
            return {"config.yaml is not in the folder kolvo runs in",
                    std::string("put config.yaml there, or start kolvo in the folder that holds "
                                "it") +
                        kAskCheck};
        case HornOutlook::FileState::kUnreadable:
            return {"config.yaml cannot be read (the yamlFile.Get line above says why)",
                    std::string("let the account kolvo runs as read the file")};
        case HornOutlook::FileState::kNotAFile:
            return {"config.yaml is not a plain file (the yamlFile.Get line above says what it is)",
                    std::string("put the configuration in its place as a plain file named "
                                "config.yaml")};
        case HornOutlook::FileState::kTooLarge:
            return {"config.yaml is larger than the 16 MiB kolvo reads",
                    std::string("shorten the file") + kAskCheck};
        case HornOutlook::FileState::kReadFailed:
            return {"config.yaml cannot be read (the yamlFile.Get line above says why)",
                    std::string("correct what that line names")};
        // noHornCause does not pass kLoaded; it is listed so that the switch names every state,
        // and it shares the text after the switch.
        case HornOutlook::FileState::kUndecodable:
        case HornOutlook::FileState::kLoaded:
            break;
    }
    return {"config.yaml does not decode (the Unmarshal line above says where)",
            std::string("correct the file") + kAskCheck};
}

// Why `times` and `days` sound nothing, in the order the causes are told.
std::optional<NoHornCause> timetableCause(const HornOutlook& outlook) {
    const std::string writeTimes = "write times as HH:MM:SS on the 24-hour clock, such as 08:00:00";
    const std::string writeDays =
        "write days as English day names with a capital first letter, such as Monday";
    // Emptiness is tested before matching because it is the more exact reason. With both lists
    // empty only times is named, and days comes up once times is corrected.
    if (outlook.timesEmpty) {
        return NoHornCause{"times is empty", writeTimes};
    }
    if (!outlook.anyMatchableTime) {
        return NoHornCause{"no entry of times can match the clock", writeTimes + kAskCheck};
    }
    if (outlook.daysEmpty) {
        return NoHornCause{"days is empty", writeDays};
    }
    if (!outlook.anyMatchableDay) {
        return NoHornCause{"no entry of days can match the clock", writeDays + kAskCheck};
    }
    return std::nullopt;
}

}  // namespace

std::optional<NoHornCause> noHornCause(const HornOutlook& outlook) {
    // These states end the search at once. An undecodable file goes on, since it is blamed only if
    // the timetable cannot sound either.
    if (outlook.file != HornOutlook::FileState::kLoaded &&
        outlook.file != HornOutlook::FileState::kUndecodable) {
        return fileCause(outlook.file);
    }
    // Special days with times of their own sound where times and days cannot.
    const std::optional<NoHornCause> timetable =
        outlook.soundsInComingYear ? std::nullopt : timetableCause(outlook);
    // The decode error takes the place of the timetable's own cause: kUndecodable with timesEmpty
    // set points to the Unmarshal line instead of saying that times is empty. If the timetable
    // gives no cause, the checks below still apply to an undecodable file.
    if (outlook.file == HornOutlook::FileState::kUndecodable && timetable) {
        return fileCause(outlook.file);
    }
    if (timetable) {
        return timetable;
    }
    // The text is itself the reason shown, so whoever fills the outlook must leave it empty for a
    // usable address.
    if (!outlook.unusableUrl.empty()) {
        return NoHornCause{outlook.unusableUrl,
                           std::string("write the horn's address under horn as url: "
                                       "http://... or https://...") +
                               kAskCheck};
    }
    if (outlook.everyHornDaySilent && !outlook.hasSpecialDays) {
        return NoHornCause{"every horn day of the coming year is a holiday",
                           std::string("check the entries under holidays") + kAskCheck};
    }
    // Reached only with special days in the file, so the advice names both sections to look at.
    if (outlook.everyHornDaySilent) {
        return NoHornCause{"every horn day of the coming year is a holiday or a silent special day",
                           std::string("check the entries under holidays and special") + kAskCheck};
    }
    return std::nullopt;
}

void logNoHorn(const HornOutlook& outlook, const ConsoleLogger& log) {
    if (const std::optional<NoHornCause> cause = noHornCause(outlook)) {
        log.error("No horn can sound", {{"Why", cause->why}, {"What to do", cause->whatToDo}});
    }
}

}  // namespace kolvo

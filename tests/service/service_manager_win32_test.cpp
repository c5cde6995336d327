/*
 * Checks how the service's description and recovery actions are set, with a lambda in place of
 * ChangeServiceConfig2. configureService hands that lambda a level and a structure for each step;
 * calls records a copy of them and can make one level fail with a chosen Windows error. The tests
 * then compare the recorded steps, their order and the SetupError that comes out, if there is one.
 */
#include "service/service_manager_win32.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/service_identity.hpp"
#include "common/utf16_win32.hpp"

namespace kolvo {
namespace {

// What one ChangeServiceConfig2 call carried, copied out of its structure.
struct Change {
    DWORD level = 0;
    std::string description;
    DWORD resetSeconds = 0;
    bool rebootMessage = false;
    bool command = false;
    std::vector<std::pair<SC_ACTION_TYPE, DWORD>> actions;
    BOOL onNonCrashFailures = FALSE;
    // Compares the fields in full, so a value set on a step where it does not belong fails the
    // test as well.
    bool operator==(const Change&) const = default;
};

// The level decides which structure info points to, so the casts below must stay paired with their
// levels. Texts and actions are copied because the pointers need not outlive the call; fields of
// the other levels keep their defaults.
Change copied(std::uint32_t level, const void* info) {
    Change change;
    change.level = level;
    if (level == SERVICE_CONFIG_DESCRIPTION) {
        change.description =
            utf8FromUtf16(static_cast<const SERVICE_DESCRIPTIONW*>(info)->lpDescription);
    } else if (level == SERVICE_CONFIG_FAILURE_ACTIONS) {
        const auto* actions = static_cast<const SERVICE_FAILURE_ACTIONSW*>(info);
        change.resetSeconds = actions->dwResetPeriod;
        // Windows leaves a message or command as it is when its pointer is null, so being null is
        // recorded rather than a text.
        change.rebootMessage = actions->lpRebootMsg != nullptr;
        change.command = actions->lpCommand != nullptr;
        for (DWORD i = 0; i < actions->cActions; ++i) {
            change.actions.emplace_back(actions->lpsaActions[i].Type,
                                        actions->lpsaActions[i].Delay);
        }
    } else if (level == SERVICE_CONFIG_FAILURE_ACTIONS_FLAG) {
        change.onNonCrashFailures = static_cast<const SERVICE_FAILURE_ACTIONS_FLAG*>(info)
                                        ->fFailureActionsOnNonCrashFailures;
    }
    return change;
}

// The calls configureService makes, the one at `failAt` (if any) failing with `code`.
std::vector<Change> calls(std::optional<SetupError>& outcome, DWORD failAt = 0, DWORD code = 0) {
    std::vector<Change> made;
    outcome = configureService(kServiceDescription, [&](std::uint32_t level, void* info) {
        // Recorded before the failure is decided, so a failing call is counted too. The default
        // failAt of 0 equals none of the levels used here, and then the calls succeed.
        made.push_back(copied(level, info));
        if (level == failAt) {
            // The real function reports its error through the thread's last error, so the
            // replacement sets it before returning false.
            SetLastError(code);
            return false;
        }
        return true;
    });
    return made;
}

TEST(ServiceConfigureTest, RestartsAfterEveryFailureIncludingAStopWithAnExitCode) {
    std::optional<SetupError> outcome;
    const std::vector<Change> made = calls(outcome);
    EXPECT_FALSE(outcome);
    std::vector<Change> expected(3);
    expected[0].level = SERVICE_CONFIG_DESCRIPTION;
    expected[0].description = std::string(kServiceDescription);
    // No reboot message or command: those stay as they are.
    expected[1].level = SERVICE_CONFIG_FAILURE_ACTIONS;
    // The reset period is in seconds, here one day, while the delay of an action is in
    // milliseconds, here 10 s.
    expected[1].resetSeconds = 86'400;
    expected[1].actions.assign(3, {SC_ACTION_RESTART, 10'000});
    expected[2].level = SERVICE_CONFIG_FAILURE_ACTIONS_FLAG;
    // Without this flag Windows runs the recovery actions just when the process ends without
    // reporting that it stopped; with it, a reported stop with an error exit code counts too.
    expected[2].onNonCrashFailures = TRUE;
    EXPECT_EQ(made, expected);
}

TEST(ServiceConfigureTest, AFailingCallStopsTheSetupAndNamesItsStep) {
    struct Case {
        DWORD failAt;
        DWORD code;
        // The number of calls made, with the failing one included: a failure at the second step
        // gives 2, so the flag is not tried after it.
        size_t calls;
        SetupFailure kind;
        std::string step;
    };
    const Case cases[] = {
        {SERVICE_CONFIG_DESCRIPTION, ERROR_INVALID_PARAMETER, 1, SetupFailure::kSystem,
         "ChangeServiceConfig2 (description): "},
        {SERVICE_CONFIG_FAILURE_ACTIONS, ERROR_INVALID_PARAMETER, 2, SetupFailure::kSystem,
         "ChangeServiceConfig2 (recovery actions): "},
        {SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, ERROR_INVALID_PARAMETER, 3, SetupFailure::kSystem,
         "ChangeServiceConfig2 (failure actions flag): "},
        {SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, ERROR_ACCESS_DENIED, 3,
         SetupFailure::kNotAdministrator, ""},
    };
    for (const Case& c : cases) {
        std::optional<SetupError> outcome;
        EXPECT_EQ(calls(outcome, c.failAt, c.code).size(), c.calls) << c.step;
        ASSERT_TRUE(outcome) << c.step;
        EXPECT_EQ(outcome->kind, c.kind) << c.step;
        EXPECT_EQ(outcome->detail.substr(0, c.step.size()), c.step);
        // A named step must be followed by some text about the error. For missing administrator
        // rights the step is empty and the detail must be empty as well.
        EXPECT_EQ(outcome->detail.size() > c.step.size(), !c.step.empty()) << outcome->detail;
    }
}

TEST(ServiceConfigureTest, AServiceManagerWithoutTheFailureActionsFlagStillInstalls) {
    std::optional<SetupError> outcome;
    // This error at this level means that the flag is not known, and the setup carries on without
    // it: three calls and no error.
    EXPECT_EQ(calls(outcome, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, ERROR_INVALID_LEVEL).size(), 3u);
    EXPECT_FALSE(outcome);
}

}  // namespace
}  // namespace kolvo

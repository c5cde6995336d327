/*
 * Checks what the kolvo-service command understands and what it answers. Arguments become a
 * command or a ServiceRequest; an error code, an exit code, a folder check or the text of the log
 * becomes a SetupError or a cause; and failureMessage and its companions turn these into the
 * sentence the user reads. The same functions serve the service of the program's own folder and a
 * named instance, which is told apart by an extra name argument. Everything runs on plain values,
 * with lambdas in place of the file look-ups.
 */
#include "service/service_setup.hpp"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace kolvo {
namespace {

TEST(ServiceCommandTest, TakesExactlyOneKnownWordInAnyCase) {
    EXPECT_EQ(parseServiceCommand({"install"}), ServiceCommand::kInstall);
    EXPECT_EQ(parseServiceCommand({"UNINSTALL"}), ServiceCommand::kUninstall);
    EXPECT_EQ(parseServiceCommand({"Start"}), ServiceCommand::kStart);
    EXPECT_EQ(parseServiceCommand({"stop"}), ServiceCommand::kStop);
    EXPECT_EQ(parseServiceCommand({"status"}), ServiceCommand::kStatus);
    // No word, an unknown word, a slash in front, a second word and an empty word all give
    // nullopt. The command word is matched as a whole, whatever its case.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{}, {"remove"}, {"/install"}, {"install", "now"}, {""}}) {
        EXPECT_EQ(parseServiceCommand(wrong), std::nullopt) << wrong.size();
    }
    EXPECT_NE(serviceUsage().find("kolvo-service install|uninstall|start|stop|status"),
              std::string::npos);
}

// The variant lets one table hold accepted requests and refusals. The command word may be in any
// case, but the instance name keeps the case it was typed in, as "Hall-2" shows.
TEST(ServiceCommandTest, ANameAndForInstallAFolderActOnAnInstance) {
    using Request = std::variant<ServiceRequest, ServiceArgumentError>;
    const std::pair<std::vector<std::string>, Request> cases[] = {
        {{"status"}, ServiceRequest{ServiceCommand::kStatus, "", ""}},
        {{"install", "yard", "D:\\Yard"},
         ServiceRequest{ServiceCommand::kInstall, "yard", "D:\\Yard"}},
        {{"Start", "Hall-2"}, ServiceRequest{ServiceCommand::kStart, "Hall-2", ""}},
        {{"stop", "yard"}, ServiceRequest{ServiceCommand::kStop, "yard", ""}},
        {{"status", "yard"}, ServiceRequest{ServiceCommand::kStatus, "yard", ""}},
        {{"uninstall", "yard"}, ServiceRequest{ServiceCommand::kUninstall, "yard", ""}},
        // Forms that do not fit: the usage.
        {{"install", "yard"}, ServiceArgumentError{}},
        {{"start", "yard", "D:\\Yard"}, ServiceArgumentError{}},
        {{"install", "yard", "D:\\Yard", "now"}, ServiceArgumentError{}},
        {{"remove", "yard"}, ServiceArgumentError{}},
        // A name that cannot be one: said so, by name.
        {{"install", "the yard", "D:\\Yard"},
         ServiceArgumentError{InstanceNameFault::kCharacter, "the yard"}},
        {{"start", ""}, ServiceArgumentError{InstanceNameFault::kEmpty, ""}},
        {{"stop", std::string(33, 'y')},
         ServiceArgumentError{InstanceNameFault::kTooLong, std::string(33, 'y')}},
    };
    for (const auto& [arguments, request] : cases) {
        // The message reads arguments[0], so a case without arguments must not be put into this
        // table; that one is covered by parseServiceCommand.
        EXPECT_EQ(parseServiceRequest(arguments), request) << arguments.size() << arguments[0];
    }
    // An error without a name fault means that the form was wrong, and the answer is then the full
    // usage.
    EXPECT_EQ(argumentFailureMessage({}), serviceUsage());
    // The name is shown escaped, so a backslash is doubled and a line break appears as the two
    // characters \n. A strange name therefore cannot split the message over two lines.
    EXPECT_EQ(argumentFailureMessage({InstanceNameFault::kCharacter, "yard\\hall\n"}),
              "kolvo-service: \"yard\\\\hall\\n\" cannot name an instance: use 1 to 32 letters "
              "(a-z, A-Z), digits, \"-\" and \"_\", beginning with a letter or a digit.");
    EXPECT_NE(serviceUsage().find("kolvo-service install NAME FOLDER\n"), std::string::npos);
}

// Two codes share the kind for an installed service. A code without a kind of its own, 0 among
// them, becomes kSystem, whose message is the system's own text and gives no advice.
TEST(ServiceFailureTest, WindowsErrorCodesNameTheirCause) {
    const std::pair<std::uint32_t, SetupFailure> cases[] = {
        {5, SetupFailure::kNotAdministrator},    {1073, SetupFailure::kAlreadyInstalled},
        {1078, SetupFailure::kAlreadyInstalled}, {1072, SetupFailure::kMarkedForDeletion},
        {1060, SetupFailure::kNotInstalled},     {2, SetupFailure::kSystem},
        {1053, SetupFailure::kSystem},           {0, SetupFailure::kSystem},
    };
    for (const auto& [code, kind] : cases) {
        EXPECT_EQ(failureOfSystemError(code), kind) << code;
    }
}

TEST(ServiceFailureTest, FolderCheckNamesTheFirstMissingFileAndTheFolder) {
    // Builds a look-up that finds just the named files. The set is captured by value because the
    // returned lambda outlives this call; its views point at string literals, which last as long
    // as the program.
    const auto only = [](std::set<std::string_view> present) {
        return [present](std::string_view name) { return present.count(name) > 0; };
    };
    const std::string folder = "C:\\Kolvo";
    EXPECT_EQ(checkServiceFolder(folder, only({"kolvo.exe", "config.yaml"})), std::nullopt);

    const auto noProgram = checkServiceFolder(folder, only({"config.yaml"}));
    ASSERT_TRUE(noProgram);
    EXPECT_EQ(noProgram->kind, SetupFailure::kProgramMissing);
    // With both files missing the program is named, so the user is told one thing at a time and
    // the program comes first.
    const auto neither = checkServiceFolder(folder, only({}));
    ASSERT_TRUE(neither);
    EXPECT_EQ(neither->kind, SetupFailure::kProgramMissing);
    // The example file does not count as the configuration, which is why the message below asks
    // for it to be copied.
    const auto noConfig = checkServiceFolder(folder, only({"kolvo.exe", "config.example.yaml"}));
    ASSERT_TRUE(noConfig);
    EXPECT_EQ(noConfig->kind, SetupFailure::kConfigMissing);
    EXPECT_EQ(failureMessage(ServiceCommand::kInstall, *noConfig),
              "kolvo-service: there is no config.yaml in C:\\Kolvo: copy config.example.yaml to "
              "config.yaml there and fill it in first.");
    EXPECT_EQ(failureMessage(ServiceCommand::kInstall, *noProgram),
              "kolvo-service: there is no kolvo.exe in C:\\Kolvo: keep kolvo-service.exe in the "
              "folder that holds kolvo.exe and config.yaml.");
}

TEST(ServiceFailureTest, AnInstanceLooksForTheProgramBesideItAndItsConfigInItsOwnFolder) {
    const auto has = [](std::set<std::string> present) {
        // The key is folder and name together, so the tests can see in which of the two folders a
        // file was looked for.
        return [present](std::string_view folder, std::string_view name) {
            return present.count(std::string(folder) + "\\" + std::string(name)) > 0;
        };
    };
    EXPECT_EQ(checkInstanceFolders("C:\\Kolvo", "D:\\Yard",
                                   has({"C:\\Kolvo\\kolvo.exe", "D:\\Yard\\config.yaml"})),
              std::nullopt);
    // A config.yaml beside the program does not help an instance: the error carries the instance's
    // own folder, D:\Yard.
    const auto noConfig = checkInstanceFolders(
        "C:\\Kolvo", "D:\\Yard", has({"C:\\Kolvo\\kolvo.exe", "C:\\Kolvo\\config.yaml"}));
    ASSERT_TRUE(noConfig);
    EXPECT_EQ(*noConfig, (SetupError{SetupFailure::kConfigMissing, "D:\\Yard"}));
    // In the same way a kolvo.exe in the instance's folder is not used, and the error carries the
    // program's folder.
    const auto noProgram = checkInstanceFolders(
        "C:\\Kolvo", "D:\\Yard", has({"D:\\Yard\\kolvo.exe", "D:\\Yard\\config.yaml"}));
    ASSERT_TRUE(noProgram);
    EXPECT_EQ(*noProgram, (SetupError{SetupFailure::kProgramMissing, "C:\\Kolvo"}));
}

TEST(ServiceFailureTest, AnInstancesFailuresNameItAndTheCommandsThatActOnIt) {
    // The detail is the command line of the service that exists, and it is shown unchanged so that
    // the user sees which folder it runs from. The advice repeats the instance name, because
    // "uninstall" without it would act on another service.
    EXPECT_EQ(failureMessage(ServiceCommand::kInstall,
                             {SetupFailure::kAlreadyInstalled,
                              "\"C:\\Kolvo\\kolvo.exe\" --instance yard --folder \"D:\\Old\""},
                             "yard"),
              "kolvo-service: the service \"Kolvo System (yard)\" is already installed, running "
              "\"C:\\Kolvo\\kolvo.exe\" --instance yard --folder \"D:\\Old\". To install it from "
              "this folder, run \"kolvo-service uninstall yard\" first.");
    // For an instance the advice leaves out config.yaml, which belongs in the instance's folder
    // and not beside the program.
    EXPECT_EQ(failureMessage(ServiceCommand::kInstall, {SetupFailure::kProgramMissing, "C:\\Kolvo"},
                             "yard"),
              "kolvo-service: there is no kolvo.exe in C:\\Kolvo: keep kolvo-service.exe in the "
              "folder that holds kolvo.exe.");
    EXPECT_EQ(failureMessage(ServiceCommand::kStop, {SetupFailure::kNotInstalled, ""}, "yard"),
              "kolvo-service: the service \"Kolvo System (yard)\" is not installed.");
    // The place of the log depends on the name: an instance logs in its own folder, the unnamed
    // service beside kolvo.exe, as the next check shows.
    EXPECT_EQ(failureMessage(ServiceCommand::kStart,
                             {SetupFailure::kDidNotStart, "it ended with exit code 1: x"}, "yard"),
              "kolvo-service: the service did not start: it ended with exit code 1: x. Its log: "
              "kolvo.log in the instance's folder.");
    EXPECT_EQ(failureMessage(ServiceCommand::kStart,
                             {SetupFailure::kDidNotStart, "it ended with exit code 1: x"}),
              "kolvo-service: the service did not start: it ended with exit code 1: x. Its log: "
              "kolvo.log beside kolvo.exe.");
}

TEST(ServiceFailureTest, AFolderWithAPercentSignIsRefusedBeforeAnythingIsLookedFor) {
    const auto everything = [](std::string_view, std::string_view) { return true; };
    const auto nothing = [](std::string_view, std::string_view) { return false; };
    // The program's folder, the instance's folder and the refusal expected, whose detail is the
    // folder that holds the "%".
    const std::tuple<std::string, std::string, std::optional<SetupError>> cases[] = {
        {"C:\\Kolvo", "D:\\100%PATH%\\yard",
         SetupError{SetupFailure::kFolderExpands, "D:\\100%PATH%\\yard"}},
        // A single "%" is refused too: what follows it in the command line may close it.
        {"C:\\Kolvo", "D:\\100%", SetupError{SetupFailure::kFolderExpands, "D:\\100%"}},
        // The program's folder is in the command line as well.
        {"C:\\%TEMP%\\Kolvo", "D:\\Yard",
         SetupError{SetupFailure::kFolderExpands, "C:\\%TEMP%\\Kolvo"}},
        {"C:\\Kolvo", "D:\\Yard", std::nullopt},
    };
    for (const auto& [program, folder, refused] : cases) {
        EXPECT_EQ(checkInstanceFolders(program, folder, everything), refused) << folder;
        if (refused) {
            // With no file present the answer would otherwise be a missing program. Getting the
            // same refusal shows that the "%" is checked before the files.
            EXPECT_EQ(checkInstanceFolders(program, folder, nothing), refused) << folder;
        }
    }
    EXPECT_EQ(failureMessage(ServiceCommand::kInstall,
                             {SetupFailure::kFolderExpands, "D:\\100%PATH%\\yard"}, "yard"),
              "kolvo-service: the service cannot run from D:\\100%PATH%\\yard: Windows would "
              "read the \"%\" in its name as the start of a variable. Use a folder without \"%\" "
              "in its name.");
}

TEST(ServiceFailureTest, AFolderTakenByAnotherServiceNamesThatService) {
    // The log as it stands on disk: a UTF-8 byte order mark, CRLF line ends, and the details of an
    // entry on indented lines drawn as a tree. lockHolderInLog has to read the process id through
    // all of this.
    const std::string log =
        "\xEF\xBB\xBF"
        "2026-12-16 11:18:50 ERROR Kolvo is already running in this folder\r\n"
        "                      \u251C Process ID: 4711\r\n"
        "                      \u2514 Folder: D:\\Yard\r\n";
    EXPECT_EQ(lockHolderInLog(log), 4711u);
    // The same entry laid out on one line, where the id ends at the next space.
    EXPECT_EQ(lockHolderInLog("2026-12-16 11:18:50 ERROR Kolvo is already running in this folder "
                              "Process ID: 12 Folder: D:\\Yard\r\n"),
              12u);
    // Only the lock's refusal, as the last error, with a process id that is one.
    for (const std::string& other : std::vector<std::string>{
             "",
             "2026-12-16 11:18:50 ERROR Kolvo is already running in this folder\r\n",
             log + "2026-12-16 11:18:51 ERROR Kolvo system stopped by a fault: x\r\n",
             "2026-12-16 11:18:50 ERROR Another program holds Kolvo's lock\r\n"
             "                      \u251C Process ID: 4711\r\n",
             "2026-12-16 11:18:50 ERROR Kolvo is already running in this folder Process ID: "
             "99999999999\r\n",
         }) {
        EXPECT_EQ(lockHolderInLog(other), std::nullopt) << other;
    }

    // Makes the text that goes into the detail of a kFolderTaken error. failureMessage puts it
    // after "the service" as it is, so it brings its own quotes and brackets.
    const std::string holder = folderHolder("Kolvo System (yard)", "kolvo-yard", 4711);
    EXPECT_EQ(holder, "\"Kolvo System (yard)\" (kolvo-yard, process 4711)");
    EXPECT_EQ(
        failureMessage(ServiceCommand::kInstall, {SetupFailure::kFolderTaken, holder}, "hall"),
        "kolvo-service: the service \"Kolvo System (hall)\" was not installed: its folder is "
        "taken by the service \"Kolvo System (yard)\" (kolvo-yard, process 4711), and a "
        "folder runs one Kolvo only. Give it a folder of its own.");
    // The same failure and holder as above, but the advice follows the command: installing asks
    // for another folder, starting asks to stop the other service.
    EXPECT_EQ(failureMessage(ServiceCommand::kStart, {SetupFailure::kFolderTaken, holder}, "hall"),
              "kolvo-service: the service did not start: its folder is taken by the service "
              "\"Kolvo System (yard)\" (kolvo-yard, process 4711), and a folder runs one Kolvo "
              "only. Stop that service first.");
}

TEST(ServiceFailureTest, AStartRefusedBeforeTheLogIsToldByItsExitCodeAndPointsAtTheEvents) {
    // Exit code, the system's text for the fault, and the cause expected. The fault is added just
    // for code 4, and an empty one leaves no trailing colon; for code 2 it is ignored.
    const std::tuple<std::uint32_t, std::string, std::optional<std::string>> cases[] = {
        {4, "File not found.", "its folder cannot be entered: D:\\Yard: File not found."},
        {4, "", "its folder cannot be entered: D:\\Yard"},
        {3, "", "its command line is not understood: install it again with kolvo-service"},
        // kolvo.exe's own codes: the cause is in kolvo.log.
        {1, "", std::nullopt},
        {2, "File not found.", std::nullopt},
        {0, "", std::nullopt},
    };
    for (const auto& [code, fault, cause] : cases) {
        EXPECT_EQ(causeOfExitCode(code, "D:\\Yard", fault), cause) << code;
    }
    SetupError error{SetupFailure::kDidNotStart,
                     "it ended with exit code 4: its folder cannot be entered: D:\\Yard"};
    // Set when the process ended before it could write its log. The message then points at the
    // event log, since kolvo.log would hold nothing about this start.
    error.beforeLog = true;
    EXPECT_EQ(failureMessage(ServiceCommand::kStart, error, "yard"),
              "kolvo-service: the service did not start: it ended with exit code 4: its folder "
              "cannot be entered: D:\\Yard. Its events: Event Viewer, Application log, source "
              "\"Kolvo System (yard)\".");
    // The system's message brings its own full stop.
    error.detail += ": File not found.";
    EXPECT_EQ(failureMessage(ServiceCommand::kStart, error, "yard"),
              "kolvo-service: the service did not start: it ended with exit code 4: its folder "
              "cannot be entered: D:\\Yard: File not found. Its events: Event Viewer, Application "
              "log, source \"Kolvo System (yard)\".");
    const std::string own = failureMessage(ServiceCommand::kStart, error);
    // Without an instance name the event source is the plain display name. Comparing from ". Its
    // events" to the end also shows that nothing follows it.
    EXPECT_EQ(own.substr(own.find(". Its events")),
              ". Its events: Event Viewer, Application log, source \"Kolvo System\".");
}

TEST(ServiceSuccessTest, TheServiceOfThisFolderAndAnInstanceSayWhatTheyAreAndWhereTheyLog) {
    EXPECT_EQ(installedMessage("C:\\Kolvo"),
              "kolvo-service: installed the service \"Kolvo System\" (kolvo) for "
              "C:\\Kolvo\\kolvo.exe. It runs now and at every start of Windows; its log is "
              "C:\\Kolvo\\kolvo.log.");
    // The program is taken from the first folder and the log from the second; with one argument,
    // as above, both are in the same folder.
    EXPECT_EQ(installedMessage("C:\\Kolvo", "yard", "D:\\Yard"),
              "kolvo-service: installed the service \"Kolvo System (yard)\" (kolvo-yard) for "
              "C:\\Kolvo\\kolvo.exe, working in D:\\Yard. It runs now and at every start of "
              "Windows; its log is D:\\Yard\\kolvo.log.");
    EXPECT_EQ(
        uninstalledMessage("yard"),
        "kolvo-service: removed the service \"Kolvo System (yard)\" and its event log source.");
    EXPECT_EQ(startedMessage("yard"),
              "kolvo-service: the service \"Kolvo System (yard)\" is running.");
    // The time is shown with one decimal, so 1.24 becomes "1.2 s".
    EXPECT_EQ(stoppedMessage(1.24, "yard"),
              "kolvo-service: the service \"Kolvo System (yard)\" stopped (in 1.2 s).");
    EXPECT_EQ(stoppedMessage(0.5),
              "kolvo-service: the service \"Kolvo System\" stopped (in 0.5 s).");
}

TEST(ServiceFailureTest, EachCauseGetsItsOwnAdviceNotOneGuess) {
    EXPECT_EQ(failureMessage(ServiceCommand::kInstall, {SetupFailure::kNotAdministrator, ""}),
              "kolvo-service: installing the service needs an administrator: open the command "
              "prompt with \"Run as administrator\" and run the command again.");
    // The wording follows the command: "installing" above, "removing" here, for the same kind of
    // failure.
    EXPECT_EQ(failureMessage(ServiceCommand::kUninstall, {SetupFailure::kNotAdministrator, ""}),
              "kolvo-service: removing the service needs an administrator: open the command "
              "prompt with \"Run as administrator\" and run the command again.");
    EXPECT_EQ(failureMessage(ServiceCommand::kInstall,
                             {SetupFailure::kAlreadyInstalled, "\"D:\\Old\\kolvo.exe\""}),
              "kolvo-service: the service \"Kolvo System\" is already installed, running "
              "\"D:\\Old\\kolvo.exe\". To install it from this folder, run \"kolvo-service "
              "uninstall\" first.");
    EXPECT_EQ(failureMessage(ServiceCommand::kStatus, {SetupFailure::kNotInstalled, ""}),
              "kolvo-service: the service \"Kolvo System\" is not installed.");
    // For kSystem the detail is the whole message after the program's name, and it already ends
    // with a full stop.
    EXPECT_EQ(failureMessage(ServiceCommand::kStart,
                             {SetupFailure::kSystem, "StartService: The system is shutting down."}),
              "kolvo-service: StartService: The system is shutting down.");
    // No two causes share a text, and none blames the administrator rights by default.
    std::set<std::string> texts;
    // The kinds are listed by hand, so a new SetupFailure has to be added here to be covered.
    for (SetupFailure kind :
         {SetupFailure::kNotAdministrator, SetupFailure::kAlreadyInstalled,
          SetupFailure::kMarkedForDeletion, SetupFailure::kNotInstalled,
          SetupFailure::kProgramMissing, SetupFailure::kConfigMissing, SetupFailure::kFolderExpands,
          SetupFailure::kFolderTaken, SetupFailure::kDidNotStart, SetupFailure::kDidNotStop,
          SetupFailure::kSystem}) {
        // Command and detail are the same in each round, so a difference between two texts can
        // come from the kind alone.
        const std::string text = failureMessage(ServiceCommand::kInstall, {kind, "x"});
        // insert reports false in second when the same text is already in the set, which is how
        // two kinds with one message are caught.
        EXPECT_TRUE(texts.insert(text).second) << text;
        EXPECT_EQ(text.find("administrator") != std::string::npos,
                  kind == SetupFailure::kNotAdministrator)
            << text;
    }
}

TEST(ServiceFailureTest, TheCauseOfAnEndAtOnceIsTheLastErrorEntryOfTheLog) {
    const std::string bom = "\xEF\xBB\xBF";
    // The start of a normal run. By itself it holds no error and must give no cause; in front of
    // an error it must not disturb the reading.
    const std::string started =
        "2026-12-16 11:18:50 INFO  Config loaded\r\n"
        "                      \u251C Times: [08:00:00]\r\n"
        "                      \u2514 API URL: http://horn.lan/\r\n";
    // Log text and the cause expected. For the lock's refusal the process id goes into brackets,
    // the folder is left out and advice is added. Another error keeps its headline, with its
    // details in brackets separated by "; ". An INFO entry after the error does not hide it, and a
    // missing cause is nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {bom + started +
             "2026-12-16 11:18:50 ERROR Kolvo is already running in this folder\r\n"
             "                      \u251C Process ID: 660\r\n"
             "                      \u2514 Folder: C:\\Kolvo\r\n",
         "Kolvo is already running in this folder (process 660): close it first"},
        // Laid out on one line when it fits.
        {"2026-12-16 11:18:50 ERROR Kolvo is already running in this folder Process ID: 4711 "
         "Folder: C:\\K\r\n",
         "Kolvo is already running in this folder (process 4711): close it first"},
        {"2026-12-16 11:18:50 ERROR Kolvo is already running in this folder\r\n",
         "Kolvo is already running in this folder: close it first"},
        // The last error counts, its continued detail joined up; LF line ends too.
        {"2026-12-16 11:18:50 ERROR first\n"
         "2026-12-16 11:18:51 ERROR Kolvo system stopped by a fault: bad_alloc\n"
         "                      \u251C Where: the schedule\n"
         "                      \u2514 Note: a value that is\n"
         "                      \u2502   continued\n"
         "2026-12-16 11:18:51 INFO  Kolvo system stopped\n",
         "Kolvo system stopped by a fault: bad_alloc (Where: the schedule; Note: a value that is "
         "continued)"},
        // The log's own trouble, written after the entry that passed its limit, is not why.
        {"2026-12-16 11:18:50 ERROR Kolvo is already running in this folder\r\n"
         "                      \u251C Process ID: 660\r\n"
         "2026-12-16 11:18:50 ERROR Cannot rename the log file\r\n"
         "                      \u251C File: C:\\Kolvo\\kolvo.log\r\n",
         "Kolvo is already running in this folder (process 660): close it first"},
        {bom + started, std::nullopt},
        {"", std::nullopt},
        {bom, std::nullopt},
        // Not an entry of the log: no time stamp in front.
        {"ERROR Kolvo is already running in this folder\r\n", std::nullopt},
    };
    for (const auto& [written, cause] : cases) {
        EXPECT_EQ(causeInLog(written), cause) << written;
    }
}

TEST(ServiceStatusTest, ShowsStateProcessAndTheRecoveryActionsReadBack) {
    ServiceReport report;
    report.state = "running";
    report.processId = 312;
    report.program = "\"C:\\Kolvo\\kolvo.exe\"";
    report.startType = "automatic";
    // A pair holds whether the action is a restart and its delay in milliseconds; 10000 is printed
    // as 10 s.
    report.recovery = {{true, 10000}, {true, 10000}, {true, 10000}};
    report.resetSeconds = 86400;
    report.eventMessageFile = "C:\\Kolvo\\kolvo.exe";
    EXPECT_EQ(statusText(report),
              "Service: kolvo (Kolvo System)\n"
              "State: running, process 312\n"
              "Program: \"C:\\Kolvo\\kolvo.exe\"\n"
              "Start: automatic\n"
              "On failure: restart after 10 s, restart after 10 s, restart after 10 s; failure "
              "count reset after 86400 s\n"
              "Event source: \"Kolvo System\", messages from C:\\Kolvo\\kolvo.exe");

    // The manager's word is shown, and that its process is gone when it is.
    report.processEnded = true;
    EXPECT_NE(statusText(report).find("State: running, process 312 (that process has ended)\n"),
              std::string::npos);

    report.state = "stopped";
    // Process id 0 stands for no process, so the state line ends right after "stopped".
    report.processId = 0;
    report.processEnded = false;
    // Without actions the line is just "none": the reset time is still 86400 in the report but is
    // not printed.
    report.recovery.clear();
    // An empty optional means that the event source is not registered, which differs from a
    // registered source with some file.
    report.eventMessageFile.reset();
    const std::string stopped = statusText(report);
    EXPECT_NE(stopped.find("State: stopped\n"), std::string::npos);
    EXPECT_NE(stopped.find("On failure: none\n"), std::string::npos);
    EXPECT_NE(stopped.find("Event source: not registered"), std::string::npos);

    // An instance: its service, display name and event source.
    report.eventMessageFile = "C:\\Kolvo\\kolvo.exe";
    const std::string instance = statusText(report, "yard");
    // Cut at the first line break to compare the first line in full. The service name, the display
    // name and the event source below are all formed from "yard".
    EXPECT_EQ(instance.substr(0, instance.find('\n')), "Service: kolvo-yard (Kolvo System (yard))");
    EXPECT_NE(instance.find("\nEvent source: \"Kolvo System (yard)\", messages from "
                            "C:\\Kolvo\\kolvo.exe"),
              std::string::npos);
}

}  // namespace
}  // namespace kolvo

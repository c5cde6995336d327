#include "common/service_identity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo {
namespace {

TEST(InstanceNameTest, IsShortAsciiLettersDigitsDashAndUnderscoreBeginningWithALetterOrDigit) {
    const std::pair<std::string, InstanceNameFault> cases[] = {
        {"yard", InstanceNameFault::kNone},
        {"Hall-2_east", InstanceNameFault::kNone},
        {"7", InstanceNameFault::kNone},
        {std::string(kInstanceNameMaxLength, 'a'), InstanceNameFault::kNone},
        {"", InstanceNameFault::kEmpty},
        {std::string(kInstanceNameMaxLength + 1, 'a'), InstanceNameFault::kTooLong},
        // What a service name, a registry key, a folder or a command line
        // would take otherwise.
        {"-yard", InstanceNameFault::kCharacter},
        {"_yard", InstanceNameFault::kCharacter},
        {"the yard", InstanceNameFault::kCharacter},
        {"yard\\hall", InstanceNameFault::kCharacter},
        {"yard/hall", InstanceNameFault::kCharacter},
        {"yard\"", InstanceNameFault::kCharacter},
        {"..", InstanceNameFault::kCharacter},
        {"yard.old", InstanceNameFault::kCharacter},
        {"yard%i", InstanceNameFault::kCharacter},
        {"hof\xC3\xBC", InstanceNameFault::kCharacter},
        {std::string("ya\0rd", 5), InstanceNameFault::kCharacter},
        {"yard\n", InstanceNameFault::kCharacter},
    };
    for (const auto& [name, fault] : cases) {
        EXPECT_EQ(instanceNameFault(name), fault) << name;
    }
}

TEST(InstanceNameTest, TheUnnamedServiceKeepsItsNamesAndAnInstanceAddsItsOwn) {
    EXPECT_EQ(serviceNameOf(""), "kolvo");
    EXPECT_EQ(serviceDisplayNameOf(""), "Kolvo System");
    EXPECT_EQ(eventSourceOf(""), "Kolvo System");
    EXPECT_EQ(eventSourceKeyOf(""),
              "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Kolvo System");
    EXPECT_EQ(serviceDescriptionOf("", "C:\\Kolvo"), kServiceDescription);

    EXPECT_EQ(serviceNameOf("yard"), "kolvo-yard");
    EXPECT_EQ(serviceDisplayNameOf("yard"), "Kolvo System (yard)");
    EXPECT_EQ(eventSourceOf("yard"), "Kolvo System (yard)");
    EXPECT_EQ(eventSourceKeyOf("yard"),
              "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Kolvo System (yard)");
    EXPECT_EQ(serviceDescriptionOf("yard", "D:\\Sites\\Yard"),
              "Sounds the networked horn on the weekly timetable in config.yaml, in "
              "D:\\Sites\\Yard. Log: kolvo.log in that folder.");
}

TEST(ServiceStartTest, TheCommandLineCarriesTheInstanceAndItsFolder) {
    EXPECT_EQ(serviceCommandLine("C:\\Kolvo\\kolvo.exe", {}), "\"C:\\Kolvo\\kolvo.exe\"");
    const std::pair<ServiceStart, std::string> cases[] = {
        {{"yard", "D:\\Yard"}, R"("C:\Kolvo\kolvo.exe" --instance yard --folder "D:\Yard")"},
        {{"hall", "D:\\Sites\\The Hall"},
         R"("C:\Kolvo\kolvo.exe" --instance hall --folder "D:\Sites\The Hall")"},
        // A closing quote after a backslash would be taken as a quote in the
        // text: the backslashes before it are doubled.
        {{"root", "D:\\"}, R"("C:\Kolvo\kolvo.exe" --instance root --folder "D:\\")"},
        {{"unc", "\\\\server\\share\\\\"},
         R"("C:\Kolvo\kolvo.exe" --instance unc --folder "\\server\share\\\\")"},
    };
    for (const auto& [start, line] : cases) {
        EXPECT_EQ(serviceCommandLine("C:\\Kolvo\\kolvo.exe", start), line) << start.folder;
    }
}

TEST(ServiceStartTest, ReadsNoArgumentsOrTheInstanceFormAndNothingElse) {
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(serviceStartOf({}), ServiceStart{});
    EXPECT_EQ(serviceStartOf({"--instance", "yard", "--folder", "D:\\Yard"}),
              (ServiceStart{"yard", "D:\\Yard"}));
    for (const Arguments& wrong : {
             Arguments{"yard"},
             Arguments{"--instance", "yard"},
             Arguments{"--folder", "D:\\Yard", "--instance", "yard"},
             Arguments{"--instance", "yard", "--folder", ""},
             Arguments{"--instance", "", "--folder", "D:\\Yard"},
             Arguments{"--instance", "the yard", "--folder", "D:\\Yard"},
             Arguments{"--instance", "yard", "--folder", "D:\\Yard", "--more"},
             Arguments{"--INSTANCE", "yard", "--folder", "D:\\Yard"},
         }) {
        EXPECT_EQ(serviceStartOf(wrong), std::nullopt) << wrong.size();
    }
}

}  // namespace
}  // namespace kolvo

// The command line as a user types it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/options.hpp"

namespace kolvo {
namespace {

TEST(CheckOptions, DefaultsToConfigYamlTenTimesAndNoRequest) {
    // The list holds only what follows the program's name, so an empty one stands for a bare call.
    const Result<CheckOptions> options = parseCheckOptions({});
    ASSERT_TRUE(options);
    EXPECT_EQ(options.value().file, "config.yaml");
    EXPECT_EQ(options.value().next, 10u);
    EXPECT_FALSE(options.value().tryHorn);
    EXPECT_FALSE(options.value().help);
}

TEST(CheckOptions, ReadsOptionsAndTheFileInAnyOrder) {
    const Result<CheckOptions> a = parseCheckOptions({"site.yaml", "--next", "3", "--try"});
    ASSERT_TRUE(a);
    EXPECT_EQ(a.value().file, "site.yaml");
    EXPECT_EQ(a.value().next, 3u);
    EXPECT_TRUE(a.value().tryHorn);

    // The joined form --next=0 also reaches the lower limit of the range. After "--" the next
    // argument is the file, even though it starts with dashes.
    const Result<CheckOptions> b = parseCheckOptions({"--next=0", "--", "--odd name.yaml"});
    ASSERT_TRUE(b);
    EXPECT_EQ(b.value().next, 0u);
    EXPECT_EQ(b.value().file, "--odd name.yaml");

    EXPECT_TRUE(parseCheckOptions({"-h"}).value().help);
    EXPECT_TRUE(parseCheckOptions({"x.yaml", "--help"}).value().help);
    // 1000 is the highest count taken; the table of refusals has 1001.
    EXPECT_EQ(parseCheckOptions({"--next", "1000"}).value().next, 1000u);
}

// The argument after a bare --try is its name unless it is an option, "--" or has a YAML extension
// in any case. So "--try yard site.yaml" gives the name yard and the file site.yaml, while "--try
// site.yaml" leaves the name empty. The joined form skips this choice: --try=-x.yaml names a horn
// -x.yaml. A later bare --try keeps the name already given, and the same name twice is no
// conflict.
TEST(CheckOptions, TryTakesAHornsNameButNeverTheFileOrAnOption) {
    const struct {
        std::vector<std::string> arguments;
        std::string name;
        std::string file;
        std::size_t next;
    } rows[] = {
        {{"--try"}, "", "config.yaml", 10},
        {{"--try", "hall"}, "hall", "config.yaml", 10},
        {{"--try=hall"}, "hall", "config.yaml", 10},
        {{"--try=-x.yaml"}, "-x.yaml", "config.yaml", 10},
        {{"--try", "yard", "site.yaml"}, "yard", "site.yaml", 10},
        {{"site.yaml", "--try", "yard"}, "yard", "site.yaml", 10},
        {{"--try", "hall", "--try"}, "hall", "config.yaml", 10},
        {{"--try", "hall", "--try", "hall"}, "hall", "config.yaml", 10},
        // As before names could follow it: a YAML file, an option and "--".
        {{"--try", "site.yaml"}, "", "site.yaml", 10},
        {{"--try", "/etc/kolvo/Config.YML"}, "", "/etc/kolvo/Config.YML", 10},
        {{"--try", "--next", "3"}, "", "config.yaml", 3},
        {{"--try", "--", "hall"}, "", "hall", 10},
    };
    for (const auto& row : rows) {
        const Result<CheckOptions> options = parseCheckOptions(row.arguments);
        ASSERT_TRUE(options) << options.error().text;
        // tryHorn is set in each row, so an empty tryName means that no horn was named, not that
        // no try was asked for.
        EXPECT_TRUE(options.value().tryHorn);
        EXPECT_EQ(options.value().tryName, row.name) << row.arguments.size();
        EXPECT_EQ(options.value().file, row.file) << row.name;
        EXPECT_EQ(options.value().next, row.next);
    }
}

// The whole text is compared, program name included. "--next" at the end and "--next=" fail
// differently: the first has no value at all, the second an empty one that is not a number. A
// second name for --try is refused here because it differs from the first; hall given twice passes
// in the table above.
TEST(CheckOptions, RefusesWhatItDoesNotKnowWithOneLine) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "kolvo-check: unknown option \"--bogus\""},
        {{"-t"}, "kolvo-check: unknown option \"-t\""},
        {{"--next"}, "kolvo-check: --next needs a number"},
        {{"--next", "ten"}, "kolvo-check: --next takes a whole number from 0 to 1000, not \"ten\""},
        {{"--next=-1"}, "kolvo-check: --next takes a whole number from 0 to 1000, not \"-1\""},
        {{"--next", "1001"},
         "kolvo-check: --next takes a whole number from 0 to 1000, not \"1001\""},
        {{"--next="}, "kolvo-check: --next takes a whole number from 0 to 1000, not \"\""},
        {{"a.yaml", "b.yaml"}, "kolvo-check: one file at most, not also \"b.yaml\""},
        {{"--try="}, "kolvo-check: --try= needs the name of a horn"},
        // An empty argument after --try is an empty name, never a file.
        {{"--try", ""}, "kolvo-check: --try needs the name of a horn, not an empty one"},
        {{"--try", "", "f.yaml"}, "kolvo-check: --try needs the name of a horn, not an empty one"},
        {{"f.yaml", "--try", ""}, "kolvo-check: --try needs the name of a horn, not an empty one"},
        {{"--try", "hall", "--try=yard"},
         "kolvo-check: --try takes one horn's name, not also "
         "\"yard\""},
    };
    for (const auto& [arguments, text] : cases) {
        const Result<CheckOptions> options = parseCheckOptions(arguments);
        // Stopping here keeps error() from being asked of a success.
        ASSERT_FALSE(options) << text;
        EXPECT_EQ(options.error().text, text);
    }
}

TEST(CheckOptions, HelpSaysThatTryingSoundsTheHorn) {
    const std::string usage = checkUsage();
    EXPECT_TRUE(usage.starts_with("Usage: kolvo-check [--try [NAME]] [--next N] [FILE]\n"));
    // The blanks around the option match its own entry in the list, not the Usage line, which has
    // "--try [NAME]".
    EXPECT_NE(usage.find("  --try NAME  "), std::string::npos);
    EXPECT_NE(usage.find("THE HORN SOUNDS."), std::string::npos);
    EXPECT_NE(usage.find("Exit status:"), std::string::npos);
}

}  // namespace
}  // namespace kolvo

// The command line as a user types it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/options.hpp"

namespace kolvo {
namespace {

TEST(CheckOptions, DefaultsToConfigYamlTenTimesAndNoRequest) {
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

    const Result<CheckOptions> b = parseCheckOptions({"--next=0", "--", "--odd name.yaml"});
    ASSERT_TRUE(b);
    EXPECT_EQ(b.value().next, 0u);
    EXPECT_EQ(b.value().file, "--odd name.yaml");

    EXPECT_TRUE(parseCheckOptions({"-h"}).value().help);
    EXPECT_TRUE(parseCheckOptions({"x.yaml", "--help"}).value().help);
    EXPECT_EQ(parseCheckOptions({"--next", "1000"}).value().next, 1000u);
}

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
    };
    for (const auto& [arguments, text] : cases) {
        const Result<CheckOptions> options = parseCheckOptions(arguments);
        ASSERT_FALSE(options) << text;
        EXPECT_EQ(options.error().text, text);
    }
}

TEST(CheckOptions, HelpSaysThatTryingSoundsTheHorn) {
    const std::string usage = checkUsage();
    EXPECT_TRUE(usage.starts_with("Usage: kolvo-check [--try] [--next N] [FILE]\n"));
    EXPECT_NE(usage.find("THE HORN SOUNDS."), std::string::npos);
    EXPECT_NE(usage.find("Exit status:"), std::string::npos);
}

}  // namespace
}  // namespace kolvo

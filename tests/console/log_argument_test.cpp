#include "console/log_argument.hpp"

#include <gtest/gtest.h>

namespace kolvo {
namespace {

using Texts = std::vector<std::string>;

std::vector<std::pair<std::string, std::string>> shown(const std::vector<LogArgument>& pairs) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const LogArgument& pair : pairs) {
        out.emplace_back(pair.key, valueText(pair.value));
    }
    return out;
}

TEST(LogArgumentTest, PairsItemsInOrder) {
    const auto pairs = args({std::string("Reason"), std::string("Config File"), std::string("Time"),
                             std::string("08:00:00")});
    EXPECT_EQ(shown(pairs),
              (decltype(shown(pairs)){{"Reason", "Config File"}, {"Time", "08:00:00"}}));
}

TEST(LogArgumentTest, OddLastItemGetsItsOwnPairPlacedLast) {
    EXPECT_EQ(shown(args({std::string("a"), std::string("1"), std::string("orphan")})),
              (std::vector<std::pair<std::string, std::string>>{
                  {"a", "1"}, {"ERROR: key_without_value", "orphan"}}));
    EXPECT_EQ(
        shown(args({std::string("alone")})),
        (std::vector<std::pair<std::string, std::string>>{{"ERROR: key_without_value", "alone"}}));
    EXPECT_TRUE(args({}).empty());
}

TEST(LogArgumentTest, KeyIsTextAtOnceValueIsHeldUnchanged) {
    const auto pairs = args({Texts{"p", "q"}, Error{"boom"}});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].key, "[p q]");
    ASSERT_TRUE(std::holds_alternative<Error>(pairs[0].value));
    EXPECT_EQ(std::get<Error>(pairs[0].value).text, "boom");
}

TEST(LogArgumentTest, ValueText) {
    EXPECT_EQ(valueText(std::string("a\nb")), "a\nb");
    EXPECT_EQ(valueText(Texts{}), "[]");
    EXPECT_EQ(valueText(Texts{"a b", "c"}), "[a b c]");
    EXPECT_EQ(valueText(Texts{"\"q\""}), "[\"q\"]");
    EXPECT_EQ(valueText(Error{"open config.yaml: gone"}), "open config.yaml: gone");
    EXPECT_EQ(valueText(Error{}), "");
}

}  // namespace
}  // namespace kolvo

#include "common/error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kolvo {
namespace {

Result<void> failIfEmpty(const std::string& text) {
    if (text.empty()) {
        return Error{"empty text"};
    }
    return {};
}

TEST(ResultTest, NothingBackIsASuccessUntilAFailureTakesItsPlace) {
    const Result<void> fine = failIfEmpty("x");
    EXPECT_TRUE(fine.ok());
    EXPECT_TRUE(fine);
    const Result<void> failed = failIfEmpty("");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "empty text");
}

TEST(ResultTest, AValueOrItsFailure) {
    const Result<int> value = 7;
    ASSERT_TRUE(value);
    EXPECT_EQ(value.value(), 7);
    const Result<int> failed = Error{"no number"};
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text, "no number");
}

}  // namespace
}  // namespace kolvo

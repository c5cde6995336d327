/*
 * Checks the helpers for ASCII text: character kinds, lower-casing, comparison in any case,
 * hexadecimal digits and trimming. Many inputs sit right beside the letter and digit ranges or
 * outside ASCII, where a bound off by one or a locale's rules would show. The tests share no state
 * and can run in any order.
 */
#include "common/ascii.hpp"

#include <gtest/gtest.h>

namespace kolvo {
namespace {

TEST(AsciiTest, CharacterKindsCountAsciiOnly) {
    // '/' and ':' enclose the digits, '@' and '[' the capitals, '`' and '{' the small letters.
    // 0xc3 and 0xa0 are negative where char is signed.
    const struct {
        char c;
        bool digit;
        bool letter;
        bool blank;
    } cases[] = {
        {'0', true, false, false},   {'9', true, false, false},     {'a', false, true, false},
        {'Z', false, true, false},   {' ', false, false, true},     {'\t', false, false, true},
        {'/', false, false, false},  {':', false, false, false},    {'@', false, false, false},
        {'[', false, false, false},  {'`', false, false, false},    {'{', false, false, false},
        {'\n', false, false, false}, {'\xc3', false, false, false}, {'\xa0', false, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isAsciiDigit(c.c), c.digit) << c.c;
        EXPECT_EQ(isAsciiLetter(c.c), c.letter) << c.c;
        EXPECT_EQ(isAsciiAlnum(c.c), c.digit || c.letter) << c.c;
        EXPECT_EQ(isBlank(c.c), c.blank) << c.c;
    }
}

TEST(AsciiTest, LowerCasingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(asciiLowerCase("Content-TYPE: Ab_Z@[`{"), "content-type: ab_z@[`{");
    // Bytes outside ASCII pass unchanged, letters among them too.
    EXPECT_EQ(asciiLowerCase("\xc3\x89T\xc3\xa9"), "\xc3\x89t\xc3\xa9");
}

TEST(AsciiTest, FieldNamesCompareInAnyCase) {
    EXPECT_TRUE(equalsIgnoringAsciiCase("WWW-Authenticate", "www-authenticate"));
    EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(equalsIgnoringAsciiCase("Referer", "Referrer"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("a", "b"));
    // '@' and '`' sit next to the letters but are not letters.
    EXPECT_FALSE(equalsIgnoringAsciiCase("@", "`"));
    // 0x89 and 0xa9 differ by 0x20, as a capital and its small letter do in ASCII, so folding by
    // that bit alone would make these equal.
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xc3\x89", "\xc3\xa9"));
}

TEST(AsciiTest, HexadecimalDigitsInEitherCase) {
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                 {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(hexDigitValue(c.c), c.value) << c.c;
        // The digit '0' has the value 0, so the test is for >= 0 and not for a non-zero value.
        EXPECT_EQ(isHexDigit(c.c), c.value >= 0) << c.c;
    }
    // 0x00 and 0x0f show that each byte gives two digits, leading zero included.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(lowerHex(bytes, sizeof bytes), "000fa5ff");
    EXPECT_EQ(lowerHex(bytes, 0), "");
}

TEST(AsciiTest, TrimmingDropsSpacesAndTabsAtTheEndsOnly) {
    EXPECT_EQ(trimBlanks(" \t a \t b\t "), "a \t b");
    EXPECT_EQ(trimBlanks(" \t "), "");
    EXPECT_EQ(trimBlanks(""), "");
    // Line ends and other white space are not blanks.
    EXPECT_EQ(trimBlanks("\r\na\n"), "\r\na\n");
}

}  // namespace
}  // namespace kolvo

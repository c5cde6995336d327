#include "console/display_width.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console_startup.hpp"
#include "console/east_asian_width.hpp"

namespace kolvo {
namespace {

struct WidthCase {
    std::string text;
    int width;
    int eastAsianWidth;
};

TEST(DisplayWidthTest, Table) {
    const WidthCase cases[] = {
        {"", 0, 0},
        {"hello world", 11, 11},
        {"日本語", 6, 6},  // wide
        {"ＡＢ", 4, 4},    // fullwidth
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2,
         2},                                 // ZWJ family
        {"\xF0\x9F\x98\x80!", 3, 3},         // emoji, then ASCII
        {"e\xCC\x81\xCC\x81x", 2, 2},        // e + two combining acutes
        {"\xCC\x81", 0, 0},                  // a lone combining mark, ambiguous class
        {"\xE1\x84\x80\xE1\x85\xA1", 2, 2},  // Hangul jamo L + V: one cluster
        {"a\xC2\xAD"
         "b",
         2, 2},  // soft hyphen
        {"a\xE2\x80\x8B"
         "b",
         2, 2},  // zero width space
        {"\t\x01"
         "a\x7F",
         1, 1},  // C0 controls and DEL
        {"\xC2\x85"
         "a\xC2\x9F",
         1, 1},                       // C1 controls
        {"\xE2\x96\x88", 1, 2},       // U+2588 full block: ambiguous
        {"\xC3\xA9t\xC3\xA9", 3, 5},  // é is ambiguous too
        {"caf\xC3\xA9", 4, 5},
        {"\xE2\x94\x82\xE2\x94\x9C\xE2\x94\x94", 3, 6},  // tree characters │├└
        {"\xD0\x96", 1, 2},                              // Cyrillic Zhe: ambiguous
        {"\xE2\x82\xAC", 1, 2},                          // euro sign
        {"\xC4\x80", 1, 1},                              // Ā: neutral
    };
    for (const WidthCase& c : cases) {
        {
            ScopedConsoleDecisions decisions(ConsoleDecisions{true, false, false});
            EXPECT_EQ(displayWidth(c.text), c.width) << c.text;
        }
        {
            ScopedConsoleDecisions decisions(ConsoleDecisions{true, false, true});
            EXPECT_EQ(displayWidth(c.text), c.eastAsianWidth) << "East Asian: " << c.text;
        }
    }
}

TEST(DisplayWidthTest, SequencesAreIgnoredOnlyInLinesWithAReset) {
    ScopedConsoleDecisions decisions(ConsoleDecisions{true, false, false});
    const std::string coloured = "\x1b[1;32m\x1b[1;32mINFO \x1b[0m\x1b[0m";
    EXPECT_EQ(displayWidth(coloured), displayWidth("INFO "));
    EXPECT_EQ(displayWidth("\x1b[38;2;1;2;3m\xE6\x97\xA5\x1b[0m"), 2);
    // No reset in the line: ESC takes no column, the rest of the sequence does.
    EXPECT_EQ(displayWidth("\x1b[31mab"), 6);
    // The rule holds per line.
    EXPECT_EQ(displayWidth("\x1b[31mab\n\x1b[0m"), 6);
    EXPECT_EQ(displayWidth("\x1b[31mab\x1b[0m\n\x1b[0m"), 2);
}

TEST(DisplayWidthTest, SeveralLinesGiveTheWidestLine) {
    ScopedConsoleDecisions decisions(ConsoleDecisions{true, false, false});
    EXPECT_EQ(displayWidth("ab\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nc"), 6);
    EXPECT_EQ(displayWidth("abc\n"), 3);
    EXPECT_EQ(displayWidth("\n\n"), 0);
    EXPECT_EQ(displayWidth("a\r\nbcd"), 3);
}

TEST(DisplayWidthTest, InvalidUtf8CountsOneColumnPerBadByte) {
    ScopedConsoleDecisions decisions(ConsoleDecisions{true, false, false});
    EXPECT_EQ(displayWidth("\xFF"), 1);
    EXPECT_EQ(displayWidth("a\xFF\xFE"
                           "b"),
              4);
    EXPECT_EQ(displayWidth("\xC0\xAF"), 2);      // overlong form of '/'
    EXPECT_GE(displayWidth("ab\xE6\x97"), 3);    // cut-off wide character
    EXPECT_GE(displayWidth("\xED\xA0\x80"), 1);  // encoded surrogate
    EXPECT_EQ(displayWidth(std::string("a\0b", 3)), 2);
}

TEST(DisplayWidthTest, CodePointWidths) {
    EXPECT_EQ(codePointWidth(U'A', false), 1);
    EXPECT_EQ(codePointWidth(U'\u00AD', true), 0);
    EXPECT_EQ(codePointWidth(U'\u0300', true), 0);   // combining, ambiguous class
    EXPECT_EQ(codePointWidth(U'\u302A', false), 0);  // combining, wide class
    EXPECT_EQ(codePointWidth(U'\u20DD', false), 0);  // enclosing mark
    EXPECT_EQ(codePointWidth(U'\uFEFF', false), 0);  // zero width no-break space
    EXPECT_EQ(codePointWidth(U'\u3000', false), 2);  // ideographic space: fullwidth
    EXPECT_EQ(codePointWidth(U'\U00020000', false), 2);
    EXPECT_EQ(codePointWidth(U'\uFF61', true), 1);  // halfwidth katakana stop
    EXPECT_EQ(codePointWidth(U'\uE000', true), 2);  // private use: ambiguous
    EXPECT_EQ(codePointWidth(U'\uE000', false), 1);
    EXPECT_TRUE(isEastAsianAmbiguous(U'\u00A1'));
    EXPECT_TRUE(isEastAsianAmbiguous(U'\U0010FFFD'));
    EXPECT_FALSE(isEastAsianAmbiguous(U'\u00A2'));
    EXPECT_FALSE(isEastAsianAmbiguous(U'A'));
}

}  // namespace
}  // namespace kolvo

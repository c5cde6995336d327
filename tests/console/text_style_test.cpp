#include "console/text_style.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console_startup.hpp"

namespace kolvo {
namespace {

const ConsoleDecisions kColourOn{true, false, false};
const ConsoleDecisions kColourOff{false, false, false};

TEST(TextStyleTest, StyleParametersJoinNumbersWithSemicolons) {
    EXPECT_EQ(styleParameters({1, 32}), "1;32");
    EXPECT_EQ(styleParameters({90}), "90");
    EXPECT_EQ(styleParameters({38, 2, 255, 0, 0}), "38;2;255;0;0");
    EXPECT_EQ(sgrStart("1;32"), "\x1b[1;32m");
}

TEST(TextStyleTest, ColouredTextWrapsEveryLine) {
    ScopedConsoleDecisions decisions(kColourOn);
    struct Case {
        int colour;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {90, "text", "\x1b[90mtext\x1b[0m"},
        {34, "", "\x1b[34m\x1b[0m"},
        {31, "a\nb", "\x1b[31ma\x1b[0m\n\x1b[31mb\x1b[0m"},
        {34, "a\n\nb", "\x1b[34ma\x1b[0m\n\x1b[34m\x1b[0m\n\x1b[34mb\x1b[0m"},
        {32, "a\n", "\x1b[32ma\x1b[0m\n\x1b[32m\x1b[0m"},
        // A reset inside a line: the colour resumes after it.
        {31, "a\x1b[0mb", "\x1b[31ma\x1b[0m\x1b[31mb\x1b[0m"},
        {31, "\x1b[0m\x1b[0m", "\x1b[31m\x1b[0m\x1b[31m\x1b[0m\x1b[31m\x1b[0m"},
        // Other sequences inside are left alone.
        {94, "\x1b[1mx", "\x1b[94m\x1b[1mx\x1b[0m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colouredText(c.colour, c.text), c.expected) << c.text;
    }
}

TEST(TextStyleTest, StyledTextIsEnclosedOnceMore) {
    ScopedConsoleDecisions decisions(kColourOn);
    EXPECT_EQ(styledText({1, 32}, "INFO "), "\x1b[1;32m\x1b[1;32mINFO \x1b[0m\x1b[0m");
    EXPECT_EQ(styledText({1, 31}, "a\nb\nc"),
              "\x1b[1;31m\x1b[1;31ma\x1b[0m\n\x1b[1;31mb\x1b[0m\n\x1b[1;31mc\x1b[0m\x1b[0m");
    EXPECT_EQ(styledText({31, 1}, "k\x1b[0mv"),
              "\x1b[31;1m\x1b[31;1mk\x1b[0m\x1b[31;1mv\x1b[0m\x1b[0m");
    EXPECT_EQ(styledText({90}, ""), "\x1b[90m\x1b[90m\x1b[0m\x1b[0m");
}

TEST(TextStyleTest, ColourOffGivesPlainText) {
    ScopedConsoleDecisions decisions(kColourOff);
    EXPECT_EQ(colouredText(90, "text"), "text");
    EXPECT_EQ(styledText({1, 32}, "INFO "), "INFO ");
    EXPECT_EQ(styledText({1, 31}, "a\nb"), "a\nb");
    // Without a reset the sequences already inside stay.
    EXPECT_EQ(colouredText(90, "\x1b[1mx"), "\x1b[1mx");
    // With one, every SGR sequence goes, question marks and all.
    EXPECT_EQ(colouredText(90, "\x1b[1;32mx\x1b[0m y"), "x y");
    EXPECT_EQ(styledText({1}, "\x1b[?4ma\x1b[0m\nb\x1b[38;2;1;2;3mc"), "a\nbc");
    // Only SGR sequences: a cursor sequence stays.
    EXPECT_EQ(colouredText(90, "\x1b[?25lx\x1b[0m"), "\x1b[?25lx");
    // The three characters alone are enough; they are not a sequence themselves.
    EXPECT_EQ(colouredText(31, "a[0m\x1b[31mb"), "a[0mb");
}

TEST(TextStyleTest, StripSgrSequencesLeavesOtherEscapesAndBrokenOnes) {
    EXPECT_EQ(stripSgrSequences("\x1b[1;32mx\x1b[0m"), "x");
    EXPECT_EQ(stripSgrSequences("\x1b[mx"), "\x1b[mx");     // no parameter
    EXPECT_EQ(stripSgrSequences("\x1b[2Jx"), "\x1b[2Jx");   // not SGR
    EXPECT_EQ(stripSgrSequences("x\x1b[31"), "x\x1b[31");   // cut short
    EXPECT_EQ(stripSgrSequences("\x1b\x1b[0m!"), "\x1b!");  // lone ESC before one
}

TEST(TextStyleTest, ScopedDecisionsRestoreWhatWasInForce) {
    const ConsoleDecisions before = consoleDecisions();
    {
        ScopedConsoleDecisions outer(kColourOff);
        EXPECT_FALSE(consoleDecisions().colourOn);
        {
            ScopedConsoleDecisions inner(ConsoleDecisions{true, false, true});
            EXPECT_TRUE(consoleDecisions().colourOn);
            EXPECT_TRUE(consoleDecisions().eastAsian);
        }
        EXPECT_FALSE(consoleDecisions().colourOn);
    }
    EXPECT_EQ(consoleDecisions().colourOn, before.colourOn);
    EXPECT_EQ(consoleDecisions().eastAsian, before.eastAsian);
}

}  // namespace
}  // namespace kolvo

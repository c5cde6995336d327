#include "console/console_markup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console_startup.hpp"
#include "console/markup_tables.hpp"

namespace kolvo {
namespace {

struct MarkupCase {
    std::string text;
    std::string colourOn;
    std::string colourOff;
};

void expectMarkup(const MarkupCase& c) {
    {
        ScopedConsoleDecisions on(ConsoleDecisions{true, false, false});
        EXPECT_EQ(renderMarkup(c.text), c.colourOn) << "colour on: " << c.text;
    }
    {
        ScopedConsoleDecisions off(ConsoleDecisions{false, false, false});
        EXPECT_EQ(renderMarkup(c.text), c.colourOff) << "colour off: " << c.text;
    }
}

TEST(ConsoleMarkupTest, TextWithoutClosingTagPassesUnchanged) {
    const MarkupCase cases[] = {
        {"plain text", "plain text", "plain text"},
        {"<red>x", "<red>x", "<red>x"},
        {"a < b > c <red>", "a < b > c <red>", "a < b > c <red>"},
        {"", "", ""},
    };
    for (const MarkupCase& c : cases) {
        expectMarkup(c);
    }
}

TEST(ConsoleMarkupTest, NamedStyles) {
    const MarkupCase cases[] = {
        {"<red>x</>", "\x1b[0;31mx\x1b[0m", "x"},
        {"<green>ok</>", "\x1b[0;32mok\x1b[0m", "ok"},
        {"<bold>b</>", "\x1b[1mb\x1b[0m", "b"},
        {"<info>i</>", "\x1b[0;32mi\x1b[0m", "i"},
        {"<error>e</>", "\x1b[97;41me\x1b[0m", "e"},
        {"<comment>c</>", "\x1b[0;33mc\x1b[0m", "c"},
        {"<bright_blue>b</>", "\x1b[0;94mb\x1b[0m", "b"},
        // Names are matched without regard to case.
        {"<RED>x</>", "\x1b[0;31mx\x1b[0m", "x"},
    };
    for (const MarkupCase& c : cases) {
        expectMarkup(c);
    }
}

TEST(ConsoleMarkupTest, CssColourKeywordsGiveTrueColour) {
    const MarkupCase cases[] = {
        {"<tomato>t</>", "\x1b[38;2;255;99;71mt\x1b[0m", "t"},
        {"<aliceblue>a</>", "\x1b[38;2;240;248;255ma\x1b[0m", "a"},
        {"<yellowgreen>y</>", "\x1b[38;2;154;205;50my\x1b[0m", "y"},
        {"<DarkSlateGrey>d</>", "\x1b[38;2;47;79;79md\x1b[0m", "d"},
        // A named style comes before the keyword of the same name.
        {"<green>g</>", "\x1b[0;32mg\x1b[0m", "g"},
        // Not a keyword of level 3.
        {"<rebeccapurple>r</>", "<rebeccapurple>r</>", "r"},
    };
    for (const MarkupCase& c : cases) {
        expectMarkup(c);
    }
}

TEST(ConsoleMarkupTest, CssTableHoldsAllKeywordsInOrder) {
    // Spot checks across the table; the lookup is a binary search, so a
    // misplaced entry would hide its neighbours.
    for (const char* name : {"aliceblue", "aqua", "black", "crimson", "fuchsia", "gray", "grey",
                             "lightgoldenrodyellow", "mediumspringgreen", "navy", "rosybrown",
                             "teal", "whitesmoke", "yellowgreen"}) {
        EXPECT_TRUE(cssColourKeyword(name).has_value()) << name;
    }
    EXPECT_FALSE(cssColourKeyword("transparent").has_value());
    EXPECT_FALSE(cssColourKeyword("").has_value());
}

TEST(ConsoleMarkupTest, Attributes) {
    const MarkupCase cases[] = {
        {"<fg=blue>x</>", "\x1b[34mx\x1b[0m", "x"},
        {"<bg=bright_red>x</>", "\x1b[101mx\x1b[0m", "x"},
        {"<fg=blue;bg=white;op=bold,underscore>x</>", "\x1b[34;47;1;4mx\x1b[0m", "x"},
        {"<fg=red,bg=black>x</>", "\x1b[31;40mx\x1b[0m", "x"},
        {"<op=reverse;op=blink>x</>", "\x1b[7;5mx\x1b[0m", "x"},
        {"<fg=tomato;bg=navy>x</>", "\x1b[38;2;255;99;71;48;2;0;0;128mx\x1b[0m", "x"},
        {"<FG=Default>x</>", "\x1b[39mx\x1b[0m", "x"},
        // Anything not understood: no parameters, the tag stays.
        {"<fg=nonsense>x</>", "<fg=nonsense>x</>", "x"},
        {"<fg=red;op=shiny>x</>", "<fg=red;op=shiny>x</>", "x"},
        {"<size=3>x</>", "<size=3>x</>", "x"},
        {"<fg=>x</>", "<fg=>x</>", "x"},
        {"<;;>x</>", "<;;>x</>", "x"},
    };
    for (const MarkupCase& c : cases) {
        expectMarkup(c);
    }
}

TEST(ConsoleMarkupTest, PiecesBodiesAndUnknownTags) {
    const MarkupCase cases[] = {
        // Unknown tag left in place, its body and the closing tag too.
        {"<foo>x</>", "<foo>x</>", "x"},
        // An empty body removes the piece whole.
        {"a<red></>b", "ab", "ab"},
        {"a<foo></>b", "ab", "ab"},
        // Several pieces.
        {"<red>a</> and <green>b</>!", "\x1b[0;31ma\x1b[0m and \x1b[0;32mb\x1b[0m!", "a and b!"},
        // The body is the shortest run up to the next closing tag.
        {"<red>a</>b</>", "\x1b[0;31ma\x1b[0mb</>", "ab"},
        {"<red>a<blue>b</>c</>", "\x1b[0;31ma<blue>b\x1b[0mc</>", "abc"},
        // Line breaks belong to the body.
        {"<red>a\nb</>", "\x1b[0;31ma\nb\x1b[0m", "a\nb"},
        // A piece inside an unknown tag's body still counts.
        {"<foo><red>x</>", "<foo>\x1b[0;31mx\x1b[0m", "x"},
        // Not tags: blanks or other characters in the name, an empty name.
        {"x < y</>", "x < y</>", "x < y"},
        {"<re d>x</>", "<re d>x</>", "<re d>x"},
        {"a<>b</>", "a<>b</>", "a<>b"},
        {"<a-b>x</>", "<a-b>x</>", "<a-b>x"},
        // A stray closing tag before any opening one.
        {"</>x<red>y</>", "</>x\x1b[0;31my\x1b[0m", "xy"},
        // Text that only looks like markup where colour is off.
        {"1<2>3</>", "1<2>3</>", "13"},
    };
    for (const MarkupCase& c : cases) {
        expectMarkup(c);
    }
}

}  // namespace
}  // namespace kolvo

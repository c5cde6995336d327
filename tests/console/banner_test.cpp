#include "console/banner.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/version.hpp"
#include "console/big_font.hpp"
#include "console/big_text.hpp"
#include "console/console_startup.hpp"
#include "console/display_width.hpp"
#include "console/print_centered.hpp"
#include "support/capture_output.hpp"

namespace kolvo {
namespace {

using test::CaptureOutput;
using test::splitLines;
using test::withoutSgr;

const std::string kBlock = "\u2588";

// Drawings below use # for a full block and . for a blank.
std::string drawn(std::string_view picture) {
    std::string text;
    for (char c : picture) {
        if (c == '#') {
            text += kBlock;
        } else if (c == '.') {
            text += ' ';
        } else {
            text += c;
        }
    }
    return text;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + drawn(lines[i]);
    }
    return text;
}

std::vector<std::uint32_t> codePoints(std::string_view text) {
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t cp = length == 1 ? b : b & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        points.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

std::vector<StyledLetter> letters(std::string_view text, TextStyle style = {}) {
    std::vector<StyledLetter> out;
    for (std::uint32_t cp : codePoints(text)) {
        std::string ch;
        if (cp < 0x80) {
            ch = std::string(1, static_cast<char>(cp));
        } else {  // two-byte characters are enough here
            ch = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        }
        out.push_back(StyledLetter{ch, style});
    }
    return out;
}

std::vector<StyledLetter> title() {
    auto all = letters("Kolvo ", {31});
    for (StyledLetter& l : letters("System", {34})) {
        all.push_back(l);
    }
    return all;
}

class PlainTest : public ::testing::Test {
  protected:
    ScopedConsoleDecisions plain_{ConsoleDecisions{false, false, false}};
};

class ColouredTest : public ::testing::Test {
  protected:
    ScopedConsoleDecisions coloured_{ConsoleDecisions{true, false, false}};
};

TEST_F(PlainTest, FontHoldsItsCharactersWithSharedCapitalGlyphs) {
    std::set<std::string> keys;
    for (const BigGlyph& entry : BigFont) {
        EXPECT_EQ(codePoints(entry.character).size(), 1u) << entry.character;
        keys.insert(std::string(entry.character));
    }
    EXPECT_EQ(keys.size(), 82u);
    for (char c = 'a'; c <= 'z'; ++c) {
        const auto small = findBigGlyph(std::string(1, c));
        const auto capital = findBigGlyph(std::string(1, static_cast<char>(c - 'a' + 'A')));
        ASSERT_TRUE(small && capital) << c;
        EXPECT_EQ(*small, *capital) << c;
    }
    for (std::string_view sign : {"0", "9", " ", "!", "$", "%", "/", "(", ")", "?", "[",
                                  "]", ".", ",", "-", "<", ">", "*", "#", "_", ":", "\u00B0"}) {
        EXPECT_TRUE(findBigGlyph(sign)) << sign;
    }
    EXPECT_FALSE(findBigGlyph("\u00E9"));
    EXPECT_FALSE(findBigGlyph("@"));
    EXPECT_FALSE(findBigGlyph(""));
}

TEST_F(PlainTest, GlyphHeightsWidthsAndCharacters) {
    const std::set<std::string> sixLines = {"q", "Q", "$", "-"};
    const std::set<std::string> narrowest = {"i", "I", "!", ".", ",", ":"};
    const std::set<std::string> widest = {"m", "M"};
    const std::set<std::uint32_t> allowed = {' ', 0x2588, 0x2584, 0x2580};
    for (const BigGlyph& entry : BigFont) {
        const std::string key(entry.character);
        ASSERT_FALSE(entry.glyph.empty()) << key;
        EXPECT_NE(entry.glyph.back(), '\n') << key;
        const auto lines = splitLines(std::string(entry.glyph));
        const std::size_t height = key == " " ? 1 : sixLines.count(key) ? 6 : 5;
        EXPECT_EQ(lines.size(), height) << key;
        int width = 0;
        for (const std::string& line : lines) {
            width = std::max(width, displayWidth(line));
            for (std::uint32_t cp : codePoints(line)) {
                EXPECT_TRUE(allowed.count(cp)) << key << " U+" << std::hex << cp;
            }
        }
        if (narrowest.count(key)) {
            EXPECT_EQ(width, 3) << key;
        } else if (widest.count(key)) {
            EXPECT_EQ(width, 11) << key;
        } else {
            EXPECT_GE(width, 4) << key;
            EXPECT_LE(width, 10) << key;
        }
    }
}

TEST_F(PlainTest, TheTitlesGlyphsAreExact) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"K", {"##...##.", "##..##..", "#####...", "##..##..", "##...##"}},
        {"o", {".######..", "##....##.", "##....##.", "##....##.", ".######.."}},
        {"l", {"##......", "##......", "##......", "##......", "#######."}},
        {"v", {"##....##.", "##....##.", "##....##.", ".##..##..", "..####..."}},
        {" ", {"...."}},
        {"S", {"#######.", "##......", "#######.", ".....##.", "#######"}},
        {"y", {"##....##.", ".##..##..", "..####...", "...##....", "...##..."}},
        {"t", {"########.", "...##....", "...##....", "...##....", "...##...."}},
        {"e", {"#######.", "##......", "#####...", "##......", "#######"}},
        {"m", {"###....###.", "####..####.", "##.####.##.", "##..##..##.", "##......##"}},
    };
    for (const auto& [key, lines] : expected) {
        const auto glyph = findBigGlyph(key);
        ASSERT_TRUE(glyph) << key;
        EXPECT_EQ(std::string(*glyph), joined(lines)) << "'" << key << "'";
    }
}

std::vector<std::string> titleRows() {
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"##...##..######..##......##....##..######......",
         "#######.##....##.#######.########.#######.###....###."},
        {"##..##..##....##.##......##....##.##....##.....",
         "##.......##..##..##.........##....##......####..####."},
        {"#####...##....##.##......##....##.##....##.....",
         "#######...####...#######....##....#####...##.####.##."},
        {"##..##..##....##.##.......##..##..##....##.....",
         ".....##....##.........##....##....##......##..##..##."},
        {"##...##..######..#######...####....######......",
         "#######....##....#######....##....#######.##......##."},
    };
    std::vector<std::string> rows;
    for (const auto& [red, blue] : parts) {
        rows.push_back(drawn(red + blue));
    }
    return rows;
}

TEST_F(PlainTest, TitleRowsAreFiveOfOneHundredColumns) {
    const std::string text = renderBigText(title());
    auto rows = splitLines(text);
    ASSERT_EQ(rows.back(), "");
    rows.pop_back();
    EXPECT_EQ(rows, titleRows());
    for (const std::string& row : rows) {
        EXPECT_EQ(displayWidth(row), 100);
    }
}

TEST_F(ColouredTest, EveryLettersPieceIsStyledByItself) {
    const auto rows = splitLines(renderBigText(title()));
    ASSERT_EQ(rows.size(), 6u);
    const std::string red = "\x1b[31m\x1b[31m";
    const std::string blue = "\x1b[34m\x1b[34m";
    const std::string resets = "\x1b[0m\x1b[0m";
    // The K's last line is filled out to its width inside its own style.
    EXPECT_EQ(rows[4].substr(0, red.size() + drawn("##...##.").size() + resets.size()),
              red + drawn("##...##.") + resets);
    // The blank between the words is four blanks in red.
    EXPECT_NE(rows[0].find(red + "    " + resets + blue), std::string::npos);
    for (std::size_t r = 0; r < 5; ++r) {
        std::size_t reds = 0;
        std::size_t blues = 0;
        for (std::size_t at = rows[r].find(red); at != std::string::npos;
             at = rows[r].find(red, at + 1)) {
            ++reds;
        }
        for (std::size_t at = rows[r].find(blue); at != std::string::npos;
             at = rows[r].find(blue, at + 1)) {
            ++blues;
        }
        EXPECT_EQ(reds, 6u);
        EXPECT_EQ(blues, 6u);
        EXPECT_EQ(withoutSgr(rows[r]), titleRows()[r]);
    }
}

TEST_F(PlainTest, RenderBigTextEdgeCases) {
    EXPECT_EQ(renderBigText({}), "\n");
    EXPECT_EQ(renderBigText(letters("\u00E9@")), "\n");
    EXPECT_EQ(renderBigText(letters("K\u00E9o")), renderBigText(letters("Ko")));
    EXPECT_EQ(renderBigText(letters("KOLVO SYSTEM")), renderBigText(letters("kolvo system")));

    // A six-line glyph makes six rows; the others get a sixth line of blanks.
    const auto rows = splitLines(renderBigText(letters("aq")));
    ASSERT_EQ(rows.size(), 7u);
    const int aWidth = displayWidth(*findBigGlyph("a"));
    const auto qLines = splitLines(std::string(*findBigGlyph("q")));
    EXPECT_EQ(rows[5].substr(0, static_cast<std::size_t>(aWidth)),
              std::string(static_cast<std::size_t>(aWidth), ' '));
    EXPECT_EQ(rows[5].substr(static_cast<std::size_t>(aWidth)), qLines[5]);
    for (std::size_t r = 0; r < 6; ++r) {
        EXPECT_EQ(displayWidth(rows[r]), aWidth + displayWidth(*findBigGlyph("q"))) << r;
    }
}

TEST(EastAsianTest, BlocksCountTwoAndTheTitleMeasures169) {
    const ScopedConsoleDecisions eastAsian(ConsoleDecisions{false, false, true});
    const auto rows = splitLines(renderBigText(title()));
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(displayWidth(rows[r]), 169) << r;
    }
}

struct Centred {
    std::vector<std::string> writes;
    std::vector<std::string> lines;  // all writes, split at line feeds
};

Centred banner(int width) {
    CaptureOutput out;
    int asked = 0;
    printBanner(out, [&] {
        ++asked;
        return width;
    });
    EXPECT_EQ(asked, 3);  // once per centred print
    return {out.writes(), splitLines(out.text())};
}

TEST_F(PlainTest, CentredBlockSharesOneIndent) {
    struct Case {
        int width;
        std::string text;
        std::string expected;
    };
    for (const Case& c : {
             Case{10, "ab\nabcd", "   ab\n   abcd\n   \n"},
             Case{11, "ab\nabcd", "   ab\n   abcd\n   \n"},
             Case{5, "abcd", "abcd\n\n"},  // one half column: no indent
             Case{6, "abcd", " abcd\n \n"},
             Case{3, "abcdef", "abcdef\n\n"},  // wider than the console: written whole
             Case{10, "ab\n", "    ab\n    \n    \n"},
             Case{10, "", "     \n     \n"},
         }) {
        CaptureOutput out;
        printCentered(c.text, out, [&] { return c.width; });
        EXPECT_EQ(out.writes(), std::vector<std::string>{c.expected}) << c.width << " " << c.text;
    }
}

TEST_F(PlainTest, CentringMeasuresWithoutColourSequences) {
    const ScopedConsoleDecisions coloured(ConsoleDecisions{true, false, false});
    CaptureOutput out;
    printCentered("ab (" + colouredText(94, "link") + ")", out, [] { return 20; });
    EXPECT_EQ(out.text(), "     ab (\x1b[94mlink\x1b[0m)\n     \n");
}

TEST_F(PlainTest, BannerAt120Columns) {
    const Centred screen = banner(120);
    EXPECT_EQ(screen.writes.size(), 5u);
    const auto& lines = screen.lines;
    ASSERT_EQ(lines.size(), 15u);  // 14 lines and the empty piece after the last line feed
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    const auto rows = titleRows();
    for (std::size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(lines[2 + r], std::string(10, ' ') + rows[r]);
    }
    EXPECT_EQ(lines[7], std::string(10, ' '));
    EXPECT_EQ(lines[8], std::string(10, ' '));
    const std::string attribution = lines[9].substr(lines[9].find_first_not_of(' '));
    const auto indent = static_cast<std::size_t>((120 - displayWidth(attribution)) / 2);
    EXPECT_EQ(lines[9], std::string(indent, ' ') + attribution);
    EXPECT_EQ(lines[10], std::string(indent, ' '));
    EXPECT_EQ(lines[11], std::string(58, ' ') + "v" + std::string(kVersion));
    EXPECT_EQ(lines[12], std::string(58, ' '));
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "");
}

TEST_F(PlainTest, AttributionCreditsTheContributorsAndLinksTheHomePage) {
    const auto lines = banner(80).lines;
    const std::string attribution = lines[9].substr(lines[9].find_first_not_of(' '));
    EXPECT_NE(attribution.find("Kolvo System contributors ("), std::string::npos) << attribution;
    EXPECT_EQ(attribution.substr(attribution.size() - 27), "(https://kolvo.example.org)");
}

TEST_F(PlainTest, TitleIndentAtTheEdges) {
    struct Case {
        int width;
        std::size_t indent;
    };
    for (const Case c : {Case{101, 0}, Case{102, 1}, Case{100, 0}, Case{40, 0}, Case{1, 0}}) {
        const auto lines = banner(c.width).lines;
        const std::string blanks(c.indent, ' ');
        for (std::size_t r = 0; r < 5; ++r) {
            EXPECT_EQ(lines[2 + r], blanks + titleRows()[r]) << c.width;
        }
        EXPECT_EQ(lines[7], blanks) << c.width;
        EXPECT_EQ(lines[8], blanks) << c.width;
    }
}

TEST_F(ColouredTest, BannerAt80ColumnsColourOnAndOff) {
    const Centred coloured = banner(80);
    const std::string colouredText = [&] {
        std::string all;
        for (const std::string& w : coloured.writes) {
            all += w;
        }
        return all;
    }();
    EXPECT_NE(colouredText.find("(\x1b[94mhttps://kolvo.example.org\x1b[0m)\n"), std::string::npos);
    EXPECT_NE(colouredText.find("\x1b[31m"), std::string::npos);
    EXPECT_NE(colouredText.find("\x1b[34m"), std::string::npos);

    const ScopedConsoleDecisions plain(ConsoleDecisions{false, false, false});
    const Centred screen = banner(80);
    std::string plainText;
    for (const std::string& w : screen.writes) {
        plainText += w;
    }
    EXPECT_EQ(plainText.find('\x1b'), std::string::npos);
    EXPECT_EQ(withoutSgr(colouredText), plainText);

    // Width 80: the title flush left; the rest centred by its visible width.
    const auto& lines = screen.lines;
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[2], titleRows()[0]);
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "");
    const std::string attribution = lines[9].substr(lines[9].find_first_not_of(' '));
    const auto indent = static_cast<std::size_t>((80 - displayWidth(attribution)) / 2);
    EXPECT_EQ(lines[9], std::string(indent, ' ') + attribution);
    EXPECT_EQ(lines[10], std::string(indent, ' '));
    EXPECT_EQ(lines[11], std::string(38, ' ') + "v" + std::string(kVersion));
    EXPECT_EQ(lines[12], std::string(38, ' '));
    EXPECT_EQ(lines[13], "");
}

}  // namespace
}  // namespace kolvo

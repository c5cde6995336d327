#include "common/quote.hpp"

#include <gtest/gtest.h>

namespace kolvo {
namespace {

struct QuoteCase {
    const char* name;
    std::string_view text;
    std::string_view expected;
};

void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << c.name;
}

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, WritesTheTextBetweenQuotesWithEscapes) {
    EXPECT_EQ(quoted(GetParam().text), GetParam().expected);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteTest,
    ::testing::Values(QuoteCase{"Empty", "", R"("")"},
                      QuoteCase{"PrintableAscii", "http://host:80/a b?c=d~",
                                R"("http://host:80/a b?c=d~")"},
                      QuoteCase{"QuoteAndBackslash", R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
                      QuoteCase{"SingleQuoteStaysBare", "it's", R"("it's")"},
                      QuoteCase{"NamedControls", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
                      QuoteCase{"OtherControlBytes", "\x00\x01\x1b\x1f"sv, R"("\x00\x01\x1b\x1f")"},
                      QuoteCase{"Delete", "a\x7f", R"("a\x7f")"},
                      QuoteCase{"LoneByteAboveAscii",
                                "a\xff"
                                "b",
                                R"("a\xffb")"},
                      QuoteCase{"StrayContinuationByte", "\x80", R"("\x80")"},
                      QuoteCase{"CutShortSequence", "\xc3", R"("\xc3")"},
                      QuoteCase{"LeadFollowedByAscii", "\xc3(", R"("\xc3(")"},
                      QuoteCase{"OverlongSlash", "\xc0\xaf", R"("\xc0\xaf")"},
                      QuoteCase{"OverlongThreeBytes", "\xe0\x80\xaf", R"("\xe0\x80\xaf")"},
                      QuoteCase{"EncodedSurrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
                      QuoteCase{"BeyondLastCodePoint", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
                      QuoteCase{"ValidThenCut", "\xc3\xa9\xe2\x82", R"("é\xe2\x82")"},
                      QuoteCase{"LatinAndGreek", "héllo Ωμέγα", R"("héllo Ωμέγα")"},
                      QuoteCase{"Cjk", "日本語", R"("日本語")"},
                      QuoteCase{"EmojiAboveBmp", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
                      QuoteCase{"ReplacementCharacterWritten", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
                      QuoteCase{"CombiningMark", "e\xcc\x81", "\"e\xcc\x81\""},
                      QuoteCase{"C1Control", "\xc2\x85", R"("\u0085")"},
                      QuoteCase{"NoBreakSpace", "a\xc2\xa0z", R"("a\u00a0z")"},
                      QuoteCase{"SoftHyphen", "\xc2\xad", R"("\u00ad")"},
                      QuoteCase{"ZeroWidthSpace", "\xe2\x80\x8b", R"("\u200b")"},
                      QuoteCase{"ByteOrderMark", "\xef\xbb\xbfx", R"("\ufeffx")"},
                      QuoteCase{"LineSeparator", "\xe2\x80\xa8", R"("\u2028")"},
                      QuoteCase{"PrivateUse", "\xee\x80\x80", R"("\ue000")"},
                      QuoteCase{"TagAboveBmp", "\xf3\xa0\x80\x81", R"("\U000e0001")"},
                      QuoteCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", R"("\U0010ffff")"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class VisibleControlsTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(VisibleControlsTest, WritesWhatQuotesEscapeVisiblyAndLeavesTheRest) {
    EXPECT_EQ(visibleControls(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VisibleControlsTest,
    ::testing::Values(
        QuoteCase{"StatusTextsAsTheyWere", "418 I'm a teapot", "418 I'm a teapot"},
        QuoteCase{"QuotesAndBackslashesStay", R"(500 "a\b")", R"(500 "a\b")"},
        QuoteCase{"Escape", "500 Oops\x1b[2J\x1b]0;owned\x07 done"sv,
                  R"(500 Oops\x1b[2J\x1b]0;owned\a done)"},
        QuoteCase{"NamedControls", "\a\b\f\n\r\t\v", R"(\a\b\f\n\r\t\v)"},
        QuoteCase{"TitleClearAndColourInAChallenge",
                  "\x1b]0;pwned\a\x1b[2J\x1b[31mBasic realm=\"x\"",
                  R"(\x1b]0;pwned\a\x1b[2J\x1b[31mBasic realm="x")"},
        QuoteCase{"BlinkInADigestScheme", "digest\x1b[5m", R"(digest\x1b[5m)"},
        QuoteCase{"EscapesInALocation", "http:/x\x1b[2J\r\n", R"(http:/x\x1b[2J\r\n)"},
        QuoteCase{"OtherC0AndDelete", "\x00\x01\x1f\x7f"sv, R"(\x00\x01\x1f\x7f)"},
        QuoteCase{"C1Controls", "a\xc2\x80\xc2\x85\xc2\x9b\xc2\x9fz",
                  R"(a\u0080\u0085\u009b\u009fz)"},
        QuoteCase{"PrintableUtf8", "h\xc3\xa9llo \xce\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
                  "h\xc3\xa9llo \xce\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        // Invisible characters that change how a line reads: escaped as in quotes.
        QuoteCase{"RightToLeftOverride",
                  "hall\xe2\x80\xae"
                  "enrob",
                  R"(hall\u202eenrob)"},
        QuoteCase{
            "BidirectionalMarksAndIsolates",
            "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
            R"(\u200e\u200f\u061c\u2066\u2067\u2068\u2069)"},
        QuoteCase{"ZeroWidthAndByteOrderMark",
                  "a\xe2\x80\x8b"
                  "b\xe2\x80\x8c\xe2\x80\x8d\xef\xbb\xbf"
                  "c",
                  R"(a\u200bb\u200c\u200d\ufeffc)"},
        QuoteCase{"OtherSpacesSeparatorsAndPrivateUse",
                  "a\xc2\xa0"
                  "b\xe2\x80\xa8\xee\x80\x80\xf3\xa0\x80\x81",
                  R"(a\u00a0b\u2028\ue000\U000e0001)"},
        // A lone 0x9B is a control sequence introducer to an 8-bit terminal.
        QuoteCase{"InvalidBytes",
                  "a\x9b"
                  "2J\xff\xc3(",
                  R"(a\x9b2J\xff\xc3()"},
        QuoteCase{"Empty", "", ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(VisibleControls, EscapesEachEntryOfAList) {
    EXPECT_EQ(visibleControls(std::vector<std::string>{"2027-01-29",
                                                       "2027-\xe2\x80\xae"
                                                       "01-30",
                                                       ""}),
              (std::vector<std::string>{"2027-01-29", R"(2027-\u202e01-30)", ""}));
}

}  // namespace
}  // namespace kolvo

/*
 * Feeds log entries to ConsoleLogger with a fixed clock and a set width, and compares the captured
 * output with exact expected text. A table of layout cases is run three ways: without colour, with
 * colour and its sequences stripped, and through a sink that takes the console's place. Further
 * tests pin the exact colour bytes, show that tags in logged texts stay plain text, and cover
 * level thresholds, the clock and many threads writing at once. The tests set colour through
 * ScopedConsoleDecisions, which has to be in force before the entry is written.
 */
#include "console/console_logger.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "console/console_startup.hpp"
#include "support/capture_output.hpp"

namespace kolvo {
namespace {

using test::BytewiseOutput;
using test::CaptureOutput;
using test::splitLines;
using test::withoutSgr;
using Texts = std::vector<std::string>;

// Has to be the text that test::fixedLocalTime yields, since each expected line with a fixed time
// is built on it. It takes 19 columns; with a space, the five-column label and another space the
// prefix is 26 columns, which leaves 54 of 80 for the message.
const std::string kStamp = "2024-03-04 07:59:58";
const std::string kInfo = kStamp + " INFO  ";
const std::string kError = kStamp + " ERROR ";
// Four columns less than the 26-column prefix. The branch sign and its blank fill two of them, so
// keys start at column 24, while kMore fills all four and puts wrapped message text right under
// the message's first letter.
const std::string kIndent(22, ' ');
const std::string kMid = kIndent + "\u251C ";     // ├
const std::string kLast = kIndent + "\u2514 ";    // └
const std::string kMore = kIndent + "\u2502   ";  // │

const std::string kGrey = "\x1b[90m";
const std::string kReset = "\x1b[0m";
// The style sequence is expected twice in a row, and kResets closes it twice as well. The
// byte-exact tests depend on both counts; the stripped comparisons would not notice a change here.
const std::string kGreen2 = "\x1b[1;32m\x1b[1;32m";
const std::string kRed2 = "\x1b[1;31m\x1b[1;31m";
const std::string kResets = kReset + kReset;

// Starts from the program's own settings, whose level lets info and error through, and replaces
// the parts that depend on the machine. The result holds a bare pointer to `out`, so `out` has to
// outlive each logger made from it.
LoggerSettings testSettings(CaptureOutput& out, int width = 80) {
    LoggerSettings settings = programLoggerSettings();
    settings.output = &out;
    settings.localTime = test::fixedLocalTime;
    // Captures the width by value, because the callback runs after this function has returned.
    settings.consoleWidth = [width] { return width; };
    return settings;
}

// Writes one entry and returns what reached the output.
std::string written(int level, std::string_view message, const std::vector<LogArgument>& arguments,
                    int width = 80) {
    CaptureOutput out;
    const ConsoleLogger log(testSettings(out, width));
    // Any level other than kLevelError is logged as info.
    if (level == kLevelError) {
        log.error(message, arguments);
    } else {
        log.info(message, arguments);
    }
    const auto writes = out.writes();
    // The whole entry, tree lines included, has to arrive as a single write; a logger that wrote
    // line by line would fail here even with the right text.
    EXPECT_EQ(writes.size(), 1u);
    // The check above does not stop the test, so an empty list is answered with an empty string
    // instead of reading a first element that is not there.
    return writes.empty() ? std::string() : writes[0];
}

std::string repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A run without blanks cannot be broken by wrapping, so its length alone decides whether a line
// fits.
std::string letters(int count) {
    return repeat("x", count);
}

// One entry and the text it has to produce. The width is what the console reports, not the width
// the layout ends up using: the case with 200 still breaks at 80.
struct LayoutCase {
    std::string name;
    int level;
    std::string message;
    std::vector<LogArgument> arguments;
    int width;
    std::string expected;  // without the closing line feed, colour off
};

// The limits follow from the 26-column prefix. With message "m" and key "k", 26 + 5 + 49 = 80
// stays on one line and a value of 50 goes into the tree. For yamlFile.Get with key ":", 26 + 12 +
// 1 + 3 + 38 = 80 fits and 39 does not. A message without arguments carries a trailing space that
// counts too, so 53 letters fill the line exactly.
std::vector<LayoutCase> layoutCases() {
    const std::string url30 = "http://10.0.0.7/horn?len=00002";
    // At 66 characters it is wider than the 54 columns left for a message, so it has to overflow
    // its line rather than be cut.
    const std::string longUrl =
        "http://horn.yard.example/api/v1/sound?len=2&pattern=long-long-tone";
    // Eleven words of four letters: 54 columns.
    const std::string fits54 = repeat("aaaa ", 10) + "aaaa";
    // Ten words with their blanks take 50 columns and the last word five more, one over the 54
    // available. The break falls before that word, and the first line keeps ten words in 49
    // columns.
    const std::string wide55 = repeat("aaaa ", 10) + "bbbbb";
    // Cases at other widths use the same sum: 40 columns leave 14, enough for "Kolvo system" (12)
    // but not for the next word, and 20 is less than the prefix itself, so each word gets its own
    // line. Once a message is wrapped, its arguments go into the tree even if they are short.
    // Sixty blanks exceed 54 and are wrapped, which leaves no word and so only the prefix.
    return {
        {"MessageAloneEndsWithSpace",
         kLevelInfo,
         "Kolvo system activated!",
         {},
         80,
         kInfo + "Kolvo system activated! "},
        {"EmptyConfigLoadedIsOneLineOf68",
         kLevelInfo,
         "Config loaded",
         {{"Times", Texts{}}, {"Days", Texts{}}, {"API URL", std::string()}},
         80,
         kInfo + "Config loaded Times: [] Days: [] API URL: "},
        {"ConfigLoadedTree",
         kLevelInfo,
         "Config loaded",
         {{"Times", Texts{"07:45:00", "12:30:00"}},
          {"Days", Texts{"Monday", "Friday"}},
          {"API URL", url30}},
         80,
         kInfo + "Config loaded\n" + kMid + "Times: [07:45:00 12:30:00]\n" + kMid +
             "Days: [Monday Friday]\n" + kLast + "API URL: " + url30},
        {"TextsWithTagsStandAsTheyAre",
         kLevelError,
         "HTTP request failed: 500 <red>x</>",
         {{"<b>Location</>", "http:/<reverse>y</>"}},
         80,
         kError + "HTTP request failed: 500 <red>x</>\n" + kLast +
             "<b>Location</>: http:/<reverse>y</>"},
        {"ErrorValueTooWideGoesIntoTree",
         kLevelError,
         "yamlFile.Get",
         {{":", Error{letters(50)}}},
         80,
         kError + "yamlFile.Get\n" + kLast + ":: " + letters(50)},
        {"ErrorValueOf38StaysOnOneLine",
         kLevelError,
         "yamlFile.Get",
         {{":", Error{letters(38)}}},
         80,
         kError + "yamlFile.Get :: " + letters(38)},
        {"ErrorValueOf39GoesIntoTree",
         kLevelError,
         "yamlFile.Get",
         {{":", Error{letters(39)}}},
         80,
         kError + "yamlFile.Get\n" + kLast + ":: " + letters(39)},
        {"Exactly80StaysOnOneLine",
         kLevelInfo,
         "m",
         {{"k", letters(49)}},
         80,
         kInfo + "m k: " + letters(49)},
        {"Of81GoesIntoTree",
         kLevelInfo,
         "m",
         {{"k", letters(50)}},
         80,
         kInfo + "m\n" + kLast + "k: " + letters(50)},
        {"WideConsoleStillLaysOutAt80",
         kLevelInfo,
         "m",
         {{"k", letters(50)}},
         200,
         kInfo + "m\n" + kLast + "k: " + letters(50)},
        {"EmptyValueInTreeEndsInsideKeyPart",
         kLevelInfo,
         "m",
         {{"k", letters(60)}, {"e", ""}},
         80,
         kInfo + "m\n" + kMid + "k: " + letters(60) + "\n" + kLast + "e: "},
        {"Message53FitsWithTrailingSpace",
         kLevelInfo,
         letters(53),
         {},
         80,
         kInfo + letters(53) + " "},
        // 54 columns are not wrapped, but with the trailing space the line is 81:
        // the tree form without arguments has no trailing space.
        {"Message54NotWrapped", kLevelInfo, fits54, {}, 80, kInfo + fits54},
        {"Message55IsWrapped",
         kLevelInfo,
         wide55,
         {},
         80,
         kInfo + repeat("aaaa ", 9) + "aaaa\n" + kMore + "bbbbb"},
        {"WrappedMessagePutsShortArgumentsIntoTree",
         kLevelInfo,
         wide55,
         {{"k", "v"}},
         80,
         kInfo + repeat("aaaa ", 9) + "aaaa\n" + kMore + "bbbbb\n" + kLast + "k: v"},
        {"Console40",
         kLevelInfo,
         "Kolvo system activated!",
         {},
         40,
         kInfo + "Kolvo system\n" + kMore + "activated!"},
        {"ConsoleNarrowerThanPrefix",
         kLevelInfo,
         "Kolvo system activated!",
         {},
         20,
         kInfo + "Kolvo\n" + kMore + "system\n" + kMore + "activated!"},
        {"LongWordStandsAloneOnItsLine",
         kLevelInfo,
         "Sending HTTP request to " + longUrl,
         {},
         80,
         kInfo + "Sending HTTP request to\n" + kMore + longUrl},
        {"WrappingDropsBreaksAndRunsOfWhiteSpace",
         kLevelInfo,
         "  " + repeat("aaaa  \t", 10) + "\nbbbbb \r\n",
         {},
         80,
         kInfo + repeat("aaaa ", 9) + "aaaa\n" + kMore + "bbbbb"},
        {"UnicodeWhiteSpaceSeparatesWords",
         kLevelInfo,
         repeat("aaaa\u00A0", 5) + repeat("aaaa\u3000", 5) + "bbbbb\u2003",
         {},
         80,
         kInfo + repeat("aaaa ", 9) + "aaaa\n" + kMore + "bbbbb"},
        {"MessageOfWhiteSpaceOnlyBecomesEmpty", kLevelInfo, std::string(60, ' '), {}, 80, kInfo},
        // Twelve words of four two-byte letters: 59 columns, wrapped by bytes
        // into lines of six words (53 bytes, 29 columns each).
        {"WrappingCountsBytes",
         kLevelInfo,
         repeat("\u00E9\u00E9\u00E9\u00E9 ", 11) + "\u00E9\u00E9\u00E9\u00E9",
         {},
         80,
         kInfo + repeat("\u00E9\u00E9\u00E9\u00E9 ", 5) + "\u00E9\u00E9\u00E9\u00E9\n" + kMore +
             repeat("\u00E9\u00E9\u00E9\u00E9 ", 5) + "\u00E9\u00E9\u00E9\u00E9"},
        {"FittingMessageKeepsItsLineBreaks",
         kLevelInfo,
         "first\nsecond",
         {},
         80,
         kInfo + "first\nsecond "},
        {"ValueLineBreaksUnchanged", kLevelInfo, "m", {{"k", "a\nb"}}, 80, kInfo + "m k: a\nb"},
        {"ListItemsNeitherQuotedNorEscaped",
         kLevelInfo,
         "m",
         {{"k", Texts{"a b", "c"}}},
         80,
         kInfo + "m k: [a b c]"},
        {"ThreeArgumentsInTree",
         kLevelInfo,
         letters(30),
         {{"a", letters(10)}, {"b", letters(10)}, {"c", letters(10)}},
         80,
         kInfo + letters(30) + "\n" + kMid + "a: " + letters(10) + "\n" + kMid +
             "b: " + letters(10) + "\n" + kLast + "c: " + letters(10)},
        {"OddArgumentsShowTheirErrorKey", kLevelInfo, "m",
         args({std::string("a"), std::string("1"), std::string("b")}), 80,
         kInfo + "m a: 1 ERROR: key_without_value: b"},
    };
}

// GoogleTest finds this overload by argument type and prints the case name in failure reports;
// without it the parameter would appear as a dump of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state. Each TEST_P on it runs once for each layout case, so a new row in the table is
// checked in all three ways.
class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ColourOff) {
    // Has to stand before the call to written(), as the decisions apply only while this object
    // lives.
    const ScopedConsoleDecisions plain(ConsoleDecisions{false, false, false});
    const LayoutCase& c = GetParam();
    EXPECT_EQ(written(c.level, c.message, c.arguments, c.width), c.expected + "\n");
}

// Colour changes no column: the same text once the sequences are taken out.
TEST_P(LayoutTest, ColourOnKeepsTheSameColumns) {
    const ScopedConsoleDecisions coloured(ConsoleDecisions{true, false, false});
    const LayoutCase& c = GetParam();
    const std::string text = written(c.level, c.message, c.arguments, c.width);
    // Without this check the test would also pass if colour were never applied, since stripping
    // plain text changes nothing. Even an entry without arguments qualifies, because its prefix is
    // coloured.
    EXPECT_NE(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(withoutSgr(text), c.expected + "\n");
}

// A sink gets the entry as the console shows it without colour, whole and
// once, and the console gets nothing.
TEST_P(LayoutTest, SinkGetsTheEntryWithoutColourInsteadOfTheConsole) {
    const ScopedConsoleDecisions coloured(ConsoleDecisions{true, false, false});
    const LayoutCase& c = GetParam();
    // Turns the record's texts into strings of its own, so the checks after the call do not depend
    // on how long the logger keeps the originals.
    struct Kept : LineSink {
        void write(const LogRecord& record) override {
            records.push_back(
                {record.level, std::string(record.text), std::string(record.message)});
        }
        struct Copy {
            LineLevel level;
            std::string text, message;
        };
        std::vector<Copy> records;
    } sink;
    CaptureOutput out;
    // The capture stays connected although a sink is set, so that a logger writing to both would
    // be caught.
    LoggerSettings settings = testSettings(out, c.width);
    settings.sink = &sink;
    const ConsoleLogger log(settings);
    if (c.level == kLevelError) {
        log.error(c.message, c.arguments);
    } else {
        log.info(c.message, c.arguments);
    }
    EXPECT_TRUE(out.writes().empty());
    // Stops the test here if the count is wrong, because the lines below read the first record.
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].level, c.level == kLevelError ? LineLevel::kError : LineLevel::kInfo);
    // Compared without a line feed: the sink's text ends where the layout ends, while the console
    // line has one more character.
    EXPECT_EQ(sink.records[0].text, c.expected);
    // The message arrives as it was logged, before any layout. For the wrapped 55-column message
    // the text holds a line break and the tree sign, but the message is still the single unbroken
    // string.
    EXPECT_EQ(sink.records[0].message, withoutSgr(c.message));
}

INSTANTIATE_TEST_SUITE_P(Entries, LayoutTest, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& p) {
                             // The case name becomes part of the test name, so it has to be unique
                             // and made of letters and digits.
                             return p.param.name;
                         });

class ColouredLineTest : public ::testing::Test {
  protected:
    // A member rather than a local, so colour is on for the whole body of each test; GoogleTest
    // builds a new fixture for each one, and the destructor ends the setting.
    ScopedConsoleDecisions coloured_{ConsoleDecisions{true, false, false}};
};

// The label's padding blank lies inside the coloured part, the separating blank after the resets,
// and the message with its trailing space carries no colour at all.
TEST_F(ColouredLineTest, InfoPrefixByteExact) {
    EXPECT_EQ(written(kLevelInfo, "Kolvo system activated!", {}),
              kGrey + kStamp + kReset + " " + kGreen2 + "INFO " + kResets +
                  " Kolvo system activated! \n");
}

TEST_F(ColouredLineTest, ErrorTreeByteExact) {
    const std::string t = letters(50);
    EXPECT_EQ(written(kLevelError, "yamlFile.Get", {{":", Error{t}}}),
              kGrey + kStamp + kReset + " " + kRed2 + "ERROR" + kResets + " yamlFile.Get\n" +
                  kLast + kRed2 + ":: " + kResets + t + "\n");
}

TEST_F(ColouredLineTest, KeyPartHoldsItsTrailingSpaceValueIsPlain) {
    const std::string text =
        written(kLevelInfo, "Config loaded",
                {{"Times", Texts{}}, {"Days", Texts{}}, {"API URL", std::string()}});
    // An empty value leaves the key's resets directly before the line feed, so the blank that ends
    // the line is the coloured one of the key part.
    EXPECT_NE(text.find(" Config loaded " + kGreen2 + "Times: " + kResets + "[] " + kGreen2 +
                        "Days: " + kResets + "[] " + kGreen2 + "API URL: " + kResets + "\n"),
              std::string::npos)
        << text;
}

TEST_F(ColouredLineTest, EveryKeyTakesTheStyleOfItsLinesLevel) {
    // Keys such as "error" and "caller" could be taken for special ones; in an info line they have
    // to be green like any other key.
    const std::string text =
        written(kLevelInfo, "m", {{"error", "x"}, {"caller", "y"}, {"k", "z"}});
    EXPECT_NE(text.find(kGreen2 + "error: " + kResets + "x"), std::string::npos) << text;
    EXPECT_NE(text.find(kGreen2 + "caller: " + kResets + "y"), std::string::npos) << text;
    EXPECT_NE(text.find(kGreen2 + "k: " + kResets + "z"), std::string::npos) << text;
}

// Texts a device or the configuration file may hold that read as colour
// markup: named styles, a CSS colour, attributes, nested, closed twice.
const std::vector<std::string> kTextsWithTags = {
    "500 <red>pwned</> <conceal>hidden</>",
    "<blink>Basic</> realm=\"x\"",
    "http:/<reverse>x</>",
    "<fg=white;bg=red;op=bold>x</>",
    "<tomato>x</> <error>y</>",
    "<b><red>x</></>",
    "a</>b<red>c</>d</>",
};

// Where a text can stand in a line.
enum class Place { kMessage, kKey, kValue, kListValue, kErrorValue };

// Puts the text into one place of an otherwise fixed error entry, so two calls for the same place
// differ in nothing but the text.
std::string writtenWith(Place place, const std::string& text) {
    switch (place) {
        case Place::kMessage:
            return written(kLevelError, text, {{"Why", "w"}});
        case Place::kKey:
            return written(kLevelError, "m", {{text, "v"}});
        case Place::kValue:
            return written(kLevelError, "m", {{"Status", text}});
        case Place::kListValue:
            return written(kLevelError, "m", {{"Times", Texts{text, "b"}}});
        case Place::kErrorValue:
            return written(kLevelError, "m", {{":", Error{text}}});
    }
    // Reached only if `place` holds a value outside the enumerators, as each of the five returns
    // above.
    return {};
}

// Each colour sequence begins with one escape character, so this count is the number of sequences
// in the line.
std::size_t escapes(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\x1b'));
}

TEST(LoggerMarkupTest, TextInALineOpensNoTagWithColourOnOrOff) {
    for (const bool colour : {true, false}) {
        const ScopedConsoleDecisions decisions(ConsoleDecisions{colour, false, false});
        for (const Place place :
             {Place::kMessage, Place::kKey, Place::kValue, Place::kListValue, Place::kErrorValue}) {
            // The same line for a text without a tag holds the line's own sequences.
            const std::size_t own = escapes(writtenWith(place, "x"));
            // A text added to the list should be at most 54 columns wide: a longer message would
            // be wrapped at its blanks, and the search for it in one piece below would fail.
            for (const std::string& text : kTextsWithTags) {
                const std::string line = writtenWith(place, text);
                SCOPED_TRACE(text + (colour ? " colour on, place " : " colour off, place ") +
                             std::to_string(static_cast<int>(place)));
                // An equal count means that the text added no sequence of its own; the check after
                // it means that no tag was swallowed either. Both are needed, since removing the
                // tags would leave the count right too.
                EXPECT_EQ(escapes(line), own) << line;
                EXPECT_NE(withoutSgr(line).find(text), std::string::npos) << line;
            }
        }
    }
}

// The counterpart of the test above: a value of type Markup is rendered, whereas the same
// characters in a plain string stay as they are.
TEST(LoggerMarkupTest, MarkupOfTheProgramsOwnIsRenderedWithColourOnAndRemovedWithColourOff) {
    {
        // The inner block ends this setting before the plain one begins, so the two never overlap.
        const ScopedConsoleDecisions coloured(ConsoleDecisions{true, false, false});
        const std::string value = written(kLevelInfo, "m", {{"Note", Markup{"<red>x</> y"}}});
        EXPECT_NE(value.find(kResets + "\x1b[0;31mx" + kReset + " y\n"), std::string::npos)
            << value;
    }
    const ScopedConsoleDecisions plain(ConsoleDecisions{false, false, false});
    EXPECT_EQ(written(kLevelInfo, "m", {{"Note", Markup{"<red>x</> y"}}}), kInfo + "m Note: x y\n");
}

TEST(LoggerLevelTest, LinesBelowTheLevelAndLevelZeroWriteNothing) {
    const ScopedConsoleDecisions plain(ConsoleDecisions{false, false, false});
    struct Case {
        int level;
        int lines;  // of one info and one error call
    };
    // The level is a threshold: info passes at kLevelInfo but not at 4, error still passes at
    // kLevelError but not at 6. kLevelOff does not follow that order, as it silences both calls.
    for (const Case c : {Case{kLevelOff, 0}, Case{kLevelTrace, 2}, Case{kLevelInfo, 2}, Case{4, 1},
                         Case{kLevelError, 1}, Case{6, 0}}) {
        CaptureOutput out;
        LoggerSettings settings = testSettings(out);
        settings.level = c.level;
        const ConsoleLogger log(settings);
        log.info("i");
        log.error("e");
        const auto writes = out.writes();
        EXPECT_EQ(static_cast<int>(writes.size()), c.lines) << "level " << c.level;
        if (c.lines == 1) {
            // Shows which of the two calls survived: it has to be the error, with the info entry
            // dropped.
            EXPECT_EQ(writes[0], kError + "e \n");
        }
    }
}

// The two sets of settings are compared because the program logs from trace level on, whereas the
// plain defaults begin at info.
TEST(LoggerSettingsTest, Defaults) {
    const LoggerSettings defaults = defaultLoggerSettings();
    EXPECT_EQ(defaults.level, kLevelInfo);
    EXPECT_TRUE(defaults.showTime);
    EXPECT_EQ(defaults.maxWidth, 80);
    EXPECT_EQ(defaults.output, nullptr);
    const LoggerSettings program = programLoggerSettings();
    EXPECT_EQ(program.level, kLevelTrace);
}

TEST(LoggerClockTest, RealClockStampIsNineteenCharacters) {
    const ScopedConsoleDecisions plain(ConsoleDecisions{false, false, false});
    CaptureOutput out;
    LoggerSettings settings = testSettings(out);
    // Without a time function the logger falls back to the real clock, so only the shape of the
    // stamp can be checked, not its digits.
    settings.localTime = nullptr;
    ConsoleLogger(settings).info("now");
    EXPECT_TRUE(
        std::regex_match(out.text(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO  now \n)")))
        << out.text();
}

// Without the stamp the prefix is just the label with its blanks, six columns, so a console of 16
// leaves ten. "Kolvo system" needs twelve and wraps. The tree is indented by 6 - 4 = 2 columns,
// which shows that the indent follows the prefix and is not fixed at 22.
TEST(LoggerClockTest, WithoutTimeTheLabelLeadsAndTheTreeFollowsIt) {
    const ScopedConsoleDecisions plain(ConsoleDecisions{false, false, false});
    CaptureOutput out;
    LoggerSettings settings = testSettings(out, 16);
    settings.showTime = false;
    ConsoleLogger(settings).info("Kolvo system", {{"k", "v"}});
    EXPECT_EQ(out.text(), "INFO  Kolvo\n  \u2502   system\n  \u2514 k: v\n");
}

TEST(LoggerLockTest, LinesFromManyThreadsAndLoggersNeverInterleave) {
    const ScopedConsoleDecisions coloured(ConsoleDecisions{true, false, false});
    BytewiseOutput out;
    constexpr int kThreads = 6;
    constexpr int kLines = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The shared output is captured by reference, but `t` by value, because the loop changes
        // it while earlier threads are still running.
        threads.emplace_back([&out, t] {
            LoggerSettings settings = programLoggerSettings();
            settings.output = &out;
            settings.localTime = test::fixedLocalTime;
            settings.consoleWidth = [] { return 80; };
            const ConsoleLogger log(settings);  // one logger per thread: the lock is shared
            for (int i = 0; i < kLines; ++i) {
                const std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
                // Even entries fit on one line. Odd ones are over 100 columns wide and take the
                // two-line tree form, so a break between the two lines of one entry would be
                // noticed as well.
                if (i % 2 == 0) {
                    log.info("line " + id, {{"k", id}});
                } else {
                    log.error("line " + id, {{"long", letters(60)}});
                }
            }
        });
    }
    // All writers have to be finished before the captured text is read below.
    for (std::thread& thread : threads) {
        thread.join();
    }

    const std::string text = withoutSgr(out.text());
    // The pattern takes a single digit for the thread, so kThreads may not exceed ten. A match has
    // to cover the whole line, so one stray byte from another thread is enough to fail it.
    const std::regex oneLine(kInfo + "line (t\\d-\\d+) k: (t\\d-\\d+)");
    const std::regex treeTop(kError + "line (t\\d-\\d+)");
    const std::string treeLeaf = kLast + "long: " + letters(60);
    std::set<std::string> seen;
    const auto lines = splitLines(text);
    // The text ends with a line feed, so the last piece after splitting is empty; the loop below
    // stops before it.
    ASSERT_EQ(lines.back(), "");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], m, oneLine)) {
            // The id stands in both the message and the value, so a line joined from two entries
            // would show two different ids.
            EXPECT_EQ(m[1], m[2]);
            seen.insert(m[1]);
        } else {
            ASSERT_TRUE(std::regex_match(lines[i], m, treeTop)) << lines[i];
            // The leaf has to come before the empty last piece, so at least two more elements must
            // follow this one.
            ASSERT_LT(i + 2, lines.size());
            EXPECT_EQ(lines[i + 1], treeLeaf);
            seen.insert(m[1]);
            // Steps over the leaf line that was just checked, so it is not taken for an entry of
            // its own.
            ++i;
        }
    }
    // The set holds each id once, 6 * 40 = 240 in all; a lost entry makes it smaller.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace kolvo

#include "console/console_writer.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/console_startup.hpp"
#include "console/dropped_lines.hpp"
#include "support/blocking_output.hpp"
#include "support/capture_output.hpp"
#include "support/slow_output.hpp"

namespace kolvo {
namespace {

using test::BlockingOutput;
using test::CaptureOutput;
using test::SlowOutput;
using Texts = std::vector<std::string>;

// Long enough never to run out on a loaded machine; drain returns as soon as
// everything went out.
constexpr std::chrono::seconds kNoHurry{60};

// A full queue drops at once when the output is held, or never drops.
constexpr std::chrono::milliseconds kStallAtOnce{0};
constexpr std::chrono::milliseconds kNoStall{std::chrono::hours(1)};

std::string lostReport(std::uint64_t count) {
    return "[lost " + std::to_string(count) + "]\n";
}

// "L1......\n": ten bytes each.
std::string tenBytes(int number) {
    std::string text = "L" + std::to_string(number);
    text.resize(9, '.');
    return text + '\n';
}

TEST(ConsoleWriterTest, CallerGoesOnWhileTheOutputTakesNothing) {
    BlockingOutput output;
    ConsoleWriter writer(output, std::size_t{1} << 20, kNoStall, lostReport);
    Texts expected;
    for (int i = 0; i < 2000; ++i) {
        expected.push_back("line " + std::to_string(i) + "\n");
        writer.write(expected.back());
        if (i == 0) {
            output.waitHeldAfter(0);  // the writer thread is stuck in its first write
        }
    }
    EXPECT_TRUE(output.writes().empty());

    output.open();
    EXPECT_TRUE(writer.drain(kNoHurry));
    EXPECT_EQ(output.writes(), expected);
    EXPECT_TRUE(writer.finish(kNoHurry));  // nothing was dropped
}

// The output holds "a\n" while nine ten-byte texts fill the 100-byte queue and
// two more are dropped; then the output moves on in one of two ways.
struct StallCase {
    const char* name;
    bool oneWriteThenNextText;  // else: everything drains before the next text
};

void PrintTo(const StallCase& stall, std::ostream* out) {
    *out << stall.name;
}

class ConsoleWriterStallTest : public ::testing::TestWithParam<StallCase> {};

TEST_P(ConsoleWriterStallTest, DroppedTextsAreReportedOnceWhereTheyWereLost) {
    BlockingOutput output;
    ConsoleWriter writer(output, 100, kStallAtOnce, lostReport);
    writer.write("a\n");
    output.waitHeldAfter(0);
    Texts expected{"a\n"};
    for (int i = 1; i <= 9; ++i) {
        writer.write(tenBytes(i));
        expected.push_back(tenBytes(i));
    }
    writer.write(tenBytes(10));
    writer.write(tenBytes(11));
    expected.push_back(lostReport(2));

    if (GetParam().oneWriteThenNextText) {
        // "a\n" went out and L1 is held: 90 bytes wait, so L12 fits and
        // itself marks where the report goes.
        output.allow(1);
        output.waitHeldAfter(1);
        writer.write(tenBytes(12));
        output.open();
    } else {
        output.open();
        ASSERT_TRUE(writer.drain(kNoHurry));
        writer.write(tenBytes(12));
    }
    expected.push_back(tenBytes(12));

    EXPECT_TRUE(writer.drain(kNoHurry));
    EXPECT_EQ(output.writes(), expected);
    EXPECT_FALSE(writer.finish(kNoHurry));  // all went out, but two texts were lost
}

INSTANTIATE_TEST_SUITE_P(
    OutputMovesOn, ConsoleWriterStallTest,
    ::testing::Values(StallCase{"NextTextMarksTheGap", true},
                      StallCase{"WriterMarksTheGapWhenTheQueueEmpties", false}),
    [](const ::testing::TestParamInfo<StallCase>& param) { return std::string(param.param.name); });

TEST(ConsoleWriterTest, TextsAreNeverCut) {
    BlockingOutput output;
    ConsoleWriter writer(output, 16, kStallAtOnce, lostReport);
    const std::string big(1000, 'x');
    writer.write(big);  // larger than the queue, but nothing else waits: taken whole
    output.waitHeldAfter(0);
    writer.write("small\n");   // no room left: dropped whole
    writer.write(big + "\n");  // likewise
    output.open();
    EXPECT_TRUE(writer.drain(kNoHurry));
    EXPECT_EQ(output.writes(), (Texts{big, lostReport(2)}));
}

TEST(ConsoleWriterTest, DrainGivesUpOnAnOutputThatTakesNothing) {
    BlockingOutput output;
    ConsoleWriter writer(output, 1024, kStallAtOnce, lostReport);
    writer.write("held\n");
    output.waitHeldAfter(0);
    EXPECT_FALSE(writer.drain(std::chrono::milliseconds(50)));
    output.open();
    EXPECT_TRUE(writer.drain(kNoHurry));
    EXPECT_EQ(output.writes(), (Texts{"held\n"}));
}

TEST(ConsoleWriterTest, NothingIsWrittenAfterClose) {
    CaptureOutput output;
    ConsoleWriter writer(output, 1024, kStallAtOnce, lostReport);
    writer.write("before\n");
    ASSERT_TRUE(writer.drain(kNoHurry));
    writer.close();
    writer.write("after\n");
    EXPECT_TRUE(writer.drain(kNoHurry));  // closed: nothing more to wait for
    EXPECT_EQ(output.writes(), (Texts{"before\n"}));
}

TEST(ConsoleWriterTest, TextsFromSeveralThreadsStayWholeAndInTheirOrder) {
    CaptureOutput output;
    ConsoleWriter writer(output, std::size_t{1} << 20, kNoStall, lostReport);
    constexpr int kThreads = 4;
    constexpr int kTexts = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < kTexts; ++i) {
                writer.write("t" + std::to_string(t) + " " + std::to_string(i) + "\n");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(writer.drain(kNoHurry));

    std::vector<int> next(kThreads, 0);
    const std::regex shape("t([0-9]) ([0-9]+)\n");
    for (const std::string& text : output.writes()) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
        const int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[t]) << "thread " << t;
        next[t] = std::stoi(m[2]) + 1;
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kTexts));
}

// The output takes each piece only after a pause, but never stops: nothing
// is dropped, however much waits and however long one text takes.
TEST(ConsoleWriterTest, AnOutputThatKeepsTakingIsWaitedForAndLosesNothing) {
    SlowOutput output(std::chrono::milliseconds(20));
    // Patience far shorter than the whole output takes, longer than one piece.
    ConsoleWriter writer(output, 64, std::chrono::milliseconds(300), lostReport);
    const std::string big(8 * kWritePiece + 100, 'x');  // nine pieces: about 180 ms
    writer.write(big);
    std::string expected = big;
    for (int i = 0; i < 40; ++i) {  // each waits for room
        writer.write(tenBytes(i));
        expected += tenBytes(i);
    }
    EXPECT_TRUE(writer.finish(kNoHurry));
    EXPECT_EQ(output.text(), expected);
    EXPECT_EQ(output.text().find("[lost"), std::string::npos);
}

// A text larger than the queue does not make the next one wait for its
// whole write: room is counted piece by piece.
TEST(ConsoleWriterTest, AHugeTextBeingWrittenIsProgressForTheTextsBehindIt) {
    SlowOutput output(std::chrono::milliseconds(15));
    ConsoleWriter writer(output, 2 * kWritePiece, std::chrono::milliseconds(200), lostReport);
    const std::string huge(40 * kWritePiece, 'y');  // about 600 ms in pieces
    writer.write(huge);
    writer.write("Kolvo system activated!\n");
    EXPECT_TRUE(writer.finish(kNoHurry));
    EXPECT_EQ(output.text(), huge + "Kolvo system activated!\n");
}

// Two stalls, each with many texts dropped: one report for each, standing
// where its texts were lost.
TEST(ConsoleWriterTest, EachStallIsReportedOnceWithEverythingItDropped) {
    BlockingOutput output;
    ConsoleWriter writer(output, 32, std::chrono::milliseconds(50), lostReport);
    Texts expected;
    std::size_t done = 0;
    for (const std::string first : {"a\n", "b\n"}) {
        writer.write(first);
        output.waitHeldAfter(done);
        expected.push_back(first);
        const int base = static_cast<int>(done) * 100;
        for (int i = base; i < base + 3; ++i) {  // 32 bytes: the queue is full
            writer.write(tenBytes(i));
            expected.push_back(tenBytes(i));
        }
        // The first waits out the patience, the rest are dropped at once.
        for (int i = base + 3; i < base + 100; ++i) {
            writer.write(tenBytes(i));
        }
        expected.push_back(lostReport(97));
        output.allow(5);  // the first text, three more and the report
        done += 5;
        ASSERT_TRUE(writer.drain(kNoHurry));
    }
    EXPECT_EQ(output.writes(), expected);
}

struct PieceCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::size_t length;
};

TEST(WritePieceTest, PiecesEndAfterALineFeedAndNeverInsideACharacter) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    const PieceCase cases[] = {
        {"short text whole", "abc\ndef", 8, 7},
        {"after the last line feed", "ab\ncd\nefgh", 8, 6},
        {"line feed at the limit", "abcdefg\nxyz", 8, 8},
        {"no line feed: at the limit", std::string(20, 'x'), 8, 8},
        {"not inside a character", "abcdef" + euro + "gh", 8, 6},
        {"character ends at the limit", "abcde" + euro + "gh", 8, 8},
        {"a bare continuation run is cut where it must", std::string(20, '\x80'), 8, 8},
    };
    for (const PieceCase& c : cases) {
        EXPECT_EQ(firstPieceLength(c.text, c.limit), c.length) << c.name;
        EXPECT_LE(c.length, c.limit) << c.name;
    }
}

TEST(DroppedLinesReportTest, IsAnErrorLineWithTheCount) {
    ScopedConsoleDecisions plain(ConsoleDecisions{false, false, false});
    const std::regex line(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ERROR Console output stalled "
        "Lines dropped: 1234\n");
    const std::string report = droppedLinesReport(1234);
    EXPECT_TRUE(std::regex_match(report, line)) << report;
}

}  // namespace
}  // namespace kolvo

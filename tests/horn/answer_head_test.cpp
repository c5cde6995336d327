/*
 * Feeds stored HTTP answer heads to an AnswerHead and compares what it makes of them with a table.
 * headFile loads the raw bytes, takeLines hands them to the object, and the object then either
 * reports a fault or is complete with code, status text and fields. A second test gives two heads
 * in turn to one object, since its state carries over from call to call.
 */
#include "horn/answer_head.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/answer_head_lines.hpp"

namespace kolvo {
namespace {

using ::testing::HasSubstr;

// The heads live in data/answer_head, one file each, shared with the fuzz
// target as its seeds.
std::string headFile(const std::string& name) {
    // Binary mode keeps the line ends as stored; a text-mode read could turn CR LF into LF on some
    // platforms.
    std::ifstream in(std::string(KOLVO_TEST_DATA) + "/answer_head/" + name, std::ios::binary);
    // ASSERT cannot be used in a function that returns a value, so an unreadable file is noted as
    // a failure and an empty string goes back.
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AnswerHead, ReadsStatusAndFieldsOrRejectsTheHead) {
    struct Case {
        std::string file;
        int code;
        std::string statusText;
        std::vector<HeaderField> fields;
        std::string fault;  // part of the fault's text; empty: none
    };
    // Blanks within and after the reason count as part of the status text, and a code must have
    // exactly three digits: "2000" is a fault, not 200.
    const std::vector<Case> cases = {
        {"plain_ok", 200, "200 OK", {{"Content-Length", "0"}}, ""},
        {"no_reason", 200, "200", {}, ""},
        {"blanks_kept", 204, "204   No Content ", {{"X-A", "spaced value"}}, ""},
        {"interim_then_final", 201, "201 Made", {{"X-Final", "yes"}}, ""},
        {"folded_field",
         401,
         "401 Unauthorized",
         {{"WWW-Authenticate", "Digest realm=\"r\", nonce=\"n\" qop=\"auth\""}},
         ""},
        {"odd_fields",
         500,
         "500 Kaputt",
         {{"", "empty name"}, {"X-Blank", ""}, {"x-lower", "v"}},
         ""},
        {"http2", 200, "200 OK", {{"content-type", "text/plain"}}, ""},
        {"bare_line_ends", 302, "302 Found", {{"Location", "/next"}}, ""},
        {"trailer_after_head", 200, "200 OK", {}, ""},
        {"long_reason", 200, "200 " + std::string(5000, 'b'), {}, ""},
        {"four_digit_code", 0, "", {}, "malformed HTTP status code \"2000\""},
        {"two_digit_code", 0, "", {}, "malformed HTTP status code \"20\""},
        {"letters_for_code", 0, "", {}, "malformed HTTP status code \"abc\""},
        {"no_code", 0, "", {}, "malformed HTTP status code \"\""},
        {"long_field", 0, "", {}, "the horn's answer header is too large (over 100 KiB)"},
    };
    for (const auto& c : cases) {
        AnswerHead head;
        test::takeLines(head, headFile(c.file));
        if (!c.fault.empty()) {
            // The next line dereferences the fault, so the test has to stop here if there is none.
            ASSERT_TRUE(head.fault().has_value()) << c.file;
            EXPECT_THAT(*head.fault(), HasSubstr(c.fault)) << c.file;
            EXPECT_FALSE(head.complete()) << c.file;
            // A rejected head has no expected status or fields; the zeros and blanks in its row
            // are fillers.
            continue;
        }
        EXPECT_FALSE(head.fault().has_value()) << c.file << ": " << head.fault().value_or("");
        EXPECT_TRUE(head.complete()) << c.file;
        EXPECT_EQ(head.statusCode(), c.code) << c.file;
        EXPECT_EQ(head.statusText(), c.statusText) << c.file;
        EXPECT_EQ(head.fields(), c.fields) << c.file;
    }
}

TEST(AnswerHead, AnInterimHeadIsNotTheEnd) {
    AnswerHead head;
    test::takeLines(head, "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n");
    EXPECT_FALSE(head.complete());
    test::takeLines(head, "HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_TRUE(head.complete());
    EXPECT_TRUE(head.fields().empty());  // the interim head's fields are gone
}

}  // namespace
}  // namespace kolvo

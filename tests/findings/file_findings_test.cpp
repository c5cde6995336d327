// The traps a newcomer meets in the file itself: each gives one finding that
// names the line and the fix, where the decoder alone gives only its own text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "findings/file_findings.hpp"
#include "findings/finding_text.hpp"

namespace kolvo {
namespace {

namespace fs = std::filesystem;

const std::string kTimesDays = "times: ['08:00:00']\ndays: [Monday]\n";

using test::describe;

// The findings for `bytes` decoded as the program decodes them.
std::string findingsFor(const std::string& bytes) {
    config conf;
    const bool clean = !decodeConfig(bytes, conf);
    return describe(findFileProblems("config.yaml", conf, bytes, clean, ReadFault::kNone));
}

const std::string kCutWhy =
    "Why: YAML reads \" #\" or a leading # as the start of a comment: quote the value";

struct CutCase {
    std::string line;      // written under horn:
    std::string expected;  // the finding, or empty for none
};

TEST(FileFindings, AHornValueCutAtACommentIsAnErrorThatSaysHowToQuoteIt) {
    const std::vector<CutCase> cases = {
        {"  password: horn #1",
         "ERROR Horn password is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: password: \"...\" with the whole password in the quotes\n"},
        {"  password: #horn1",
         "ERROR Horn password is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: password: \"...\" with the whole password in the quotes\n"},
        {"  username: horn #1", "ERROR Horn user name is cut at a comment | Line: 4 | " + kCutWhy +
                                    " | Write: username: \"horn #1\"\n"},
        {"  username: #admin", "ERROR Horn user name is cut at a comment | Line: 4 | " + kCutWhy +
                                   " | Write: username: \"#admin\"\n"},
        {"  url: http://h/api/horn #2", "ERROR Horn address is cut at a comment | Line: 4 | " +
                                            kCutWhy + " | Write: url: \"http://h/api/horn #2\"\n"},
        {"  url: #http://h/api", "ERROR Horn address is cut at a comment | Line: 4 | " + kCutWhy +
                                     " | Write: url: \"#http://h/api\"\n"},
        // A password in the address stays masked in the fix.
        {"  url: http://u:pw@h/x #a",
         "ERROR Horn address is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: url: \"http://u:***@h/x #a\" with the whole password in place of ***\n"},
        // The cut may fall inside the password: nothing before the "@" after the
        // "//" is quoted back, whatever follows the "#".
        {"  url: http://admin:1234 #5678@127.0.0.1/horn",
         "ERROR Horn address is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: url: \"http://***@127.0.0.1/horn\" with the user name, a colon and the "
             "whole password in place of ***\n"},
        {"  url: http://admin:Hun #ter2@127.0.0.1:9/horn",
         "ERROR Horn address is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: url: \"http://***@127.0.0.1:9/horn\" with the user name, a colon and the "
             "whole password in place of ***\n"},
        {"  url: http://admin:12/34 #Hunter2@127.0.0.1:9/horn",
         "ERROR Horn address is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: url: \"http://***@127.0.0.1:9/horn\" with the user name, a colon and the "
             "whole password in place of ***\n"},
        // A comment that looks like one still cuts an address that held a password.
        {"  url: http://admin:Hun # ter2@127.0.0.1:9/horn",
         "ERROR Horn address is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: url: \"http://***@127.0.0.1:9/horn\" with the user name, a colon and the "
             "whole password in place of ***\n"},
        // User information and no host: the rest of the address is not there to quote.
        {"  url: http://admin:Hun #ter2",
         "ERROR Horn address is cut at a comment | Line: 4 | " + kCutWhy +
             " | Write: url: \"...\" with the whole address in the quotes\n"},
        // Invisible characters in what is quoted back are escaped.
        {"  url: http://h/\xE2\x80\xAEx #2", "ERROR Horn address is cut at a comment | Line: 4 | " +
                                                 kCutWhy +
                                                 " | Write: url: \"http://h/\\u202ex #2\"\n"},
        // A comment written as one, quoted values and a # inside a word cut nothing.
        {"  password: secret  # from the horn's label", ""},
        {"  password: \"horn #1\"", ""},
        {"  password: 'horn #1'", ""},
        {"  password: horn#1", ""},
        {"  url: http://h/api/horn#part", ""},
    };
    const std::string head = "horn:\n  url: http://h/x\n  username: admin\n";
    for (const CutCase& c : cases) {
        std::string yaml = head + c.line + "\n" + kTimesDays;
        if (c.line.starts_with("  username") || c.line.starts_with("  url")) {
            yaml = "horn:\n  password: p\n  " +
                   std::string(c.line.starts_with("  url") ? "username: u" : "url: http://h/x") +
                   "\n" + c.line + "\n" + kTimesDays;
        }
        EXPECT_EQ(findingsFor(yaml), c.expected) << c.line;
    }
}

TEST(FileFindings, AKeyOutsideHornOrALaterValueThatCountsIsNotTakenForTheCutOne) {
    // A later password replaces the cut one: the decoded value does not match.
    EXPECT_EQ(findingsFor("horn:\n  password: horn #1\n  password: \"horn #1\"\n" + kTimesDays),
              "");
    EXPECT_EQ(findingsFor("other:\n  password: horn #1\n" + kTimesDays), "");
}

TEST(FileFindings, AValueCutInAnEntryOfHornsNamesTheHorn) {
    const std::string passwordCut =
        "ERROR Horn password is cut at a comment | Line: 5 | " + kCutWhy +
        " | Write: password: \"...\" with the whole password in the quotes | Horn: hall\n";
    // The entry's first key stands after its dash.
    EXPECT_EQ(findingsFor("horns:\n  - name: hall\n    url: http://h/x\n    username: admin\n"
                          "    password: horn #1\n  - url: http://h/y #2\n    username: u\n"
                          "    password: p\n" +
                          kTimesDays),
              passwordCut + "ERROR Horn address is cut at a comment | Line: 6 | " + kCutWhy +
                  " | Write: url: \"http://h/y #2\" | Horn: horn 2\n");
    // Entries in the first column, under their key; the only entry has no label.
    EXPECT_EQ(
        findingsFor("horns:\n- url: http://h/x\n  username: horn #1\n  password: p\n" + kTimesDays),
        "ERROR Horn user name is cut at a comment | Line: 3 | " + kCutWhy +
            " | Write: username: \"horn #1\"\n");
    // The value another entry holds is not taken for the cut one: a later
    // user name of the second entry counts.
    EXPECT_EQ(findingsFor("horns:\n  - {url: http://h/x, username: horn}\n"
                          "  - url: http://h/y\n    username: horn #1\n"
                          "    username: \"horn #1\"\n" +
                          kTimesDays),
              "");
}

TEST(FileFindings, AFileThatDoesNotDecodeNamesTheCauseTheLineAndTheFix) {
    const std::string save = " | Write: save the file as UTF-8\n";
    struct Case {
        std::string bytes;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"horn:\n\turl: http://h/x\n",
         "ERROR Tab used for indentation | Line: 2 | Why: YAML indents with spaces only | "
         "Write: spaces in place of the tabs at the start of line 2\n"},
        {"times:\n  - 08:00:00\n \t- 09:00:00\n",
         "ERROR Tab used for indentation | Line: 3 | Why: YAML indents with spaces only | "
         "Write: spaces in place of the tabs at the start of line 3\n"},
        // "Grüße" saved in Windows-1252: ü is the single byte 0xFC.
        {"horn:\n  url: http://h/x\n  username: Gr\xFC\xDF"
         "e\n",
         "ERROR File is not UTF-8 | Line: 3 | Why: byte 0xFC is not UTF-8: the file was saved "
         "as ANSI or another code page" +
             save},
        {std::string("h\0o\0r\0n\0:\0\n\0", 12),
         "ERROR File is UTF-16 without a byte-order mark | Line: 1 | Why: kolvo reads UTF-8, or "
         "UTF-16 that starts with a byte-order mark" +
             save},
        {std::string("\0h\0o\0r\0n\0:\0\n", 12),
         "ERROR File is UTF-16 without a byte-order mark | Line: 1 | Why: kolvo reads UTF-8, or "
         "UTF-16 that starts with a byte-order mark" +
             save},
    };
    // Saved as UTF-16 and opening in another script: the ASCII characters of
    // the whole first block tell.
    const std::u16string russian = u"# Расписание звонков\nhorn:\n  url: http://h/x\n";
    for (const bool bigEndian : {false, true}) {
        std::string bytes;
        for (const char16_t unit : russian) {
            const auto low = static_cast<char>(unit & 0xFF);
            const auto high = static_cast<char>(unit >> 8);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        cases.push_back({bytes,
                         "ERROR File is UTF-16 without a byte-order mark | Line: 1 | Why: kolvo "
                         "reads UTF-8, or UTF-16 that starts with a byte-order mark" +
                             save});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(findingsFor(c.bytes), c.expected) << c.bytes;
    }
    // A stray zero byte in UTF-8 text is no UTF-16.
    for (const std::string& bytes :
         {std::string("a: \0\n", 5), std::string("horn:\n  url: http://h/x\0\0\n", 26)}) {
        EXPECT_EQ(findingsFor(bytes).find("UTF-16"), std::string::npos) << bytes;
    }
    // UTF-16 with its mark decodes: nothing to say.
    EXPECT_EQ(findingsFor(std::string("\xFF\xFEt\0i\0m\0e\0s\0:\0 \0[\0]\0\n\0", 22)), "");
}

class MissingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kolvo-findings-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Read as the programs read it: the findings follow from what the read met.
    std::string findings() {
        const std::string path = (folder_ / "config.yaml").string();
        config conf;
        const ConfigFile file = conf.load(path);
        return describe(findFileProblems(path, conf, file.bytes, file.clean(), file.readFault));
    }

    fs::path folder_;
};

TEST_F(MissingFile, NamesTheFolderItLookedIn) {
    const std::string text = findings();
    EXPECT_TRUE(text.starts_with("ERROR File not found | Folder: " + folder_.string() +
                                 " | File: config.yaml | "))
        << text;
}

TEST_F(MissingFile, NamesTheFileAnEditorSavedUnderAnotherName) {
    for (const std::string name : {"config.yaml.txt", "config.yml"}) {
        std::ofstream(folder_ / name) << kTimesDays;
        EXPECT_EQ(findings(), "ERROR File not found | Folder: " + folder_.string() +
                                  " | File: config.yaml | Found: " + name + " | Write: rename " +
                                  name + " to config.yaml\n");
        fs::remove(folder_ / name);
    }
}

TEST_F(MissingFile, AFolderInTheFilesPlaceIsNotAMissingFile) {
    fs::create_directory(folder_ / "config.yaml");
    EXPECT_EQ(findings(),
              "ERROR File is not a plain file | File: config.yaml | Why: config.yaml is a folder: "
              "kolvo reads only a plain file | Write: the configuration as a plain file named "
              "config.yaml in its place\n");
}

TEST_F(MissingFile, AFileTooLargeToReadSaysSoAndNotThatItIsMissing) {
    std::ofstream(folder_ / "config.yaml") << kTimesDays;
    fs::resize_file(folder_ / "config.yaml", kMaxFileBytes + 1);  // sparse: nothing is written
    const std::string text = findings();
    EXPECT_TRUE(
        text.starts_with("ERROR File is too large | File: config.yaml | Why: kolvo reads "
                         "at most 16777216 bytes (16 MiB)"))
        << text;
}

}  // namespace
}  // namespace kolvo

// The copy file's lines as pmconf writes them and as the reader takes them back:
// the db_entry line in its one exact form, and whole files of records, faults
// and line numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/db_copy_format.h"
#include "driver/db_copy_reader.h"

namespace {

using pmconf::MachineEntry;

// Checks the text of a copy file from both sides, as written and as read. entry_line formats a
// machine entry into its db_entry line; the DbEntryLine tests parse such lines back byte for byte,
// then give the parser near misses and compare the explanations. The CopyFileReader test runs
// whole files held in memory through read_db_copy, which calls the Events visitor for a record or
// a fault. Events turns a call into one string, so order, line numbers and contents are compared
// as a list.
std::string entry_line(const MachineEntry& e)
{
    char line[pmconf::db_entry_line_size];
    pmconf::format_db_entry(e, line, sizeof line);
    return line;
}

TEST(DbEntryLine, EveryFormattedEntryParsesBackToTheSameBytes)
{
    // The second entry has a different value in each field, so a field written or read in the
    // wrong place changes the bytes. The last two hold the smallest and the largest value of each
    // width.
    const std::vector<MachineEntry> entries = {
        {3, 3, 2, 0, 0, 0x12AB34CD, 0, 0, 0},
        {0xFF, 0x07, 0xA5, 0x000A, 0xBEEF, 0x0000002F, 0x11, 0x2233, 0xFFFF},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0xFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFF, 0xFFFF, 0xFFFF},
    };
    for (const MachineEntry& e : entries) {
        std::string line = entry_line(e);
        SCOPED_TRACE(line);
        MachineEntry back;
        // The 5Ah fill shows up a field the parser does not set; a leftover zero could match the
        // all-zero entry by chance.
        std::memset(&back, 0x5A, sizeof back);
        ASSERT_TRUE(pmconf::parse_db_entry(line.data(), line.size(), back));
        EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);
    }
}

TEST(DbEntryLine, AnythingButTheExactFormIsRefused)
{
    const std::string good = "db_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h";
    MachineEntry e;
    ASSERT_TRUE(pmconf::parse_db_entry(good.data(), good.size(), e));
    // Starts as "x", so the empty text expected below proves that explain_db_entry wrote to the
    // buffer for a good line.
    char why[160] = "x";
    pmconf::explain_db_entry(good.data(), good.size(), why, sizeof why);
    EXPECT_STREQ(why, "");
    // Each line, and where its explanation says it leaves the form.
    struct Case {
        const char* name;
        std::string line;
        const char* why;
    };
    // Fields count from 1 after the keyword, and the explanation names the one where the line
    // leaves the form. The form fixes the length too: 01FFh has one digit too many for 0XXh. The
    // cut at 40 characters comes two after the 38 in front of field 6, which leaves "01". In the
    // last case 16 of the field's 21 bytes are shown, the escape and the tab written out as \x1B
    // and \x09.
    const std::vector<Case> lines = {
        {"lower-case digits", "db_entry 003h 003h 002h 00000h 00000h 012ab34cdh 000h 00000h 00000h",
         "field 6, the ROM checksum, holds \"012ab34cdh\" where the form has 0XXXXXXXXh"},
        {"a byte field of three digits", "db_entry 0003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h",
         "field 1, the A20 enable method, holds \"0003h\" where the form has 0XXh"},
        {"a byte field too wide for a byte", "db_entry 01FFh 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h",
         "field 1, the A20 enable method, holds \"01FFh\" where the form has 0XXh"},
        {"no leading 0", "db_entry 003h 03h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h",
         "field 2, the A20 disable method, holds \"03h\" where the form has 0XXh"},
        {"a field without its h", "db_entry 003h 003h 002 00000h 00000h 012AB34CDh 000h 00000h 00000h",
         "field 3, the shutdown method, holds \"002\" where the form has 0XXh"},
        {"eight fields", "db_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h",
         "the line ends before field 9, the second reserved word"},
        {"ten fields", good + " 000h", "text follows field 9: \" 000h\""},
        {"a blank at the end", good + " ", "text follows field 9: \" \""},
        {"two blanks", "db_entry  003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h",
         "field 1, the A20 enable method, is empty (two blanks in a row, or one at the end)"},
        {"checksum of ten digits", "db_entry 003h 003h 002h 00000h 00000h 0012AB34CDh 000h 00000h 00000h",
         "field 6, the ROM checksum, holds \"0012AB34CDh\" where the form has 0XXXXXXXXh"},
        {"cut short", good.substr(0, 40), "field 6, the ROM checksum, holds \"01\" where the form has 0XXXXXXXXh"},
        {"only the keyword", "db_entry", "the line ends before field 1, the A20 enable method"},
        {"another first word", "db_entryX 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h",
         "the first word is \"db_entryX\", not db_entry"},
        {"control bytes and a long field shown escaped and cut",
         "db_entry 003h 003h 002h 00000h 00000h 0\x1B[2J\tABCDEFGHIJKLMNh 000h 00000h 00000h",
         "field 6, the ROM checksum, holds \"0\\x1B[2J\\x09ABCDEFGHIJ...\" where the form has 0XXXXXXXXh"},
    };
    for (const Case& c : lines) {
        SCOPED_TRACE(c.name);
        MachineEntry untouched{};
        // A mark to show that a refused line sets nothing: a parser that stored fields as it went
        // would overwrite it.
        untouched.shutdown_method = 0x77;
        EXPECT_FALSE(pmconf::parse_db_entry(c.line.data(), c.line.size(), untouched));
        EXPECT_EQ(untouched.shutdown_method, 0x77) << "the entry is left alone";
        pmconf::explain_db_entry(c.line.data(), c.line.size(), why, sizeof why);
        EXPECT_STREQ(why, c.why);
    }
    // A buffer too small for the explanation gets its beginning, zero-ended.
    const std::string wide = "db_entry 0003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h";
    // Eight characters and the closing zero: "field 1," fills the array exactly.
    char small[9];
    pmconf::explain_db_entry(wide.data(), wide.size(), small, sizeof small);
    EXPECT_STREQ(small, "field 1,");
}

// Each record and fault the reader reports, as one text.
class Events final : public pmconf::DbCopyVisitor {
public:
    // next_comment moves the cursor through the block of comments, which ends after comments_size
    // bytes, and gives each comment by pointer and length. The separator is added once something
    // has been collected: a typed comment with its CR, an empty one and ROM text become
    // "typed\r||ROM text", while an empty first comment leaves no trace.
    void record(const pmconf::DbCopyRecord& r) override
    {
        std::string comments;
        const char* at = r.comments;
        const char* comment;
        size_t length;
        while (pmconf::next_comment(at, r.comments + r.comments_size, comment, length))
            comments += (comments.empty() ? "" : "|") + std::string(comment, length);
        // The numbers are the lines of the record's first comment and of its entry, so three
        // comments in front of an entry at the top of a file give 1-4.
        events.push_back("record " + std::to_string(r.comment_line) + "-" + std::to_string(r.entry_line) +
                         (r.with_header ? " header" : "") + " [" + comments + "] " + entry_line(r.entry));
    }
    void fault(long line, pmconf::DbCopyFault f) override
    {
        events.push_back("fault " + std::to_string(line) + ": " + pmconf::db_copy_fault_text(f));
    }
    std::vector<std::string> events;
};

TEST(CopyFileReader, TableOfFiles)
{
    const std::string header = "Please send this file to Ardenvale International.\r\n\r\n\r\n";
    const std::string e1 = "db_entry 002h 002h 002h 00000h 00000h 05536306Dh 000h 00000h 00000h";
    const std::string e2 = "db_entry 003h 003h 002h 00006h 00008h 012AB34CDh 000h 00000h 00000h";
    const std::string bad_entry = "fault 2: " +
                                  std::string(pmconf::db_copy_fault_text(pmconf::DbCopyFault::bad_entry_line));
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"header only", header, {}},
        {"a configure run",
         header + "; Award BIOS v4.5\r\n" + e1 + "\r\n",
         {"record 4-5 header [Award BIOS v4.5] " + e1}},
        {"two analyse-only runs, the typed comments keep their CR",
         "; first\r\r\n" + e1 + "\r\n; \r\r\n" + e2 + "\r\n",
         {"record 1-2 [first\r] " + e1, "record 3-4 [\r] " + e2}},
        {"a configure run appended after an analyse-only run",
         "; note\r\r\n" + e1 + "\r\n" + header + "; ROM text\r\n" + e2 + "\r\n",
         {"record 1-2 [note\r] " + e1, "record 6-7 header [ROM text] " + e2}},
        {"LF line ends and no line end at the end",
         "; unix\n" + e1 + "\n; last\n" + e2,
         {"record 1-2 [unix] " + e1, "record 3-4 [last] " + e2}},
        {"an empty comment whose blank was stripped", ";\r\n" + e1 + "\r\n", {"record 1-2 [] " + e1}},
        {"a bad entry line", "; c\r\n" + e1.substr(0, 30) + "\r\n", {bad_entry}},
        {"an entry without its comment",
         e1 + "\r\n",
         {"fault 1: a db_entry line without the comment line in front of it"}},
        {"a comment at the end",
         "; c\r\n" + e1 + "\r\n; dangling\r\n; more\r\n",
         {"record 1-2 [c] " + e1, "fault 3: a comment without a db_entry line behind it"}},
        {"a machine's typed comment and BIOS text, as merged",
         "; typed\r\r\n; \r\n; ROM text\r\n" + e1 + "\r\n",
         {"record 1-4 [typed\r||ROM text] " + e1}},
        {"a comment torn from its entry, then a configure run",
         "; torn\r\n" + header + "; ROM\r\n" + e2 + "\r\n",
         {"fault 1: a comment without a db_entry line behind it", "record 5-6 header [ROM] " + e2}},
        {"an empty line between comment and entry",
         "; c\r\n\r\n" + e1 + "\r\n",
         {"fault 1: a comment without a db_entry line behind it",
          "fault 3: a db_entry line without the comment line in front of it"}},
        {"program bytes",
         std::string("MZ\x90\x00\x03\r\n", 7) + "; c\r\n" + e1 + "\r\n",
         {"fault 1: a zero byte in the line", "record 2-3 [c] " + e1}},
        {"text that is no copy file line",
         "hello\r\n; c\r\n" + e1 + "\r\n",
         {"fault 1: not a line of a copy file", "record 2-3 [c] " + e1}},
        {"a DOS end-of-file mark behind the last line", "; c\r\n" + e1 + "\r\n\x1A", {"record 1-2 [c] " + e1}},
        {"marks behind a last line without its end", "; c\r\n" + e1 + "\x1A\x1A", {"record 1-2 [c] " + e1}},
        {"a record behind the mark",
         "; c\r\n" + e1 + "\r\n\x1A; d\r\n" + e2 + "\r\n",
         {"record 1-2 [c] " + e1, "fault 3: text behind the DOS end-of-file mark (1Ah)"}},
        {"a mark inside a comment line",
         "; c\x1A"
         "d\r\n" +
             e1 + "\r\n",
         {"fault 1: a comment without a db_entry line behind it",
          "fault 1: text behind the DOS end-of-file mark (1Ah)"}},
        {"a zero byte in a comment",
         std::string("; a\0b\r\n", 7) + e1 + "\r\n",
         {"fault 1: a zero byte in the line", "fault 2: a db_entry line without the comment line in front of it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events events;
        pmconf::read_db_copy(c.bytes.data(), c.bytes.size(), events);
        // The whole list is compared, so an extra event, a missing one or two in another order
        // fail the case.
        EXPECT_EQ(events.events, c.events);
    }
}

}  // namespace

// The database copy file: its lines, their order over runs, and the db_entry line.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/db_copy.h"
#include "tests/scratch_dir.h"

namespace {

using pmconf::MachineEntry;
using pmconf_test::folder_contents;

// Fields not set here stay zero through the empty initializer, and the expected lines below print
// them as 000h or 00000h. Changing a value means changing those lines too.
MachineEntry example_entry()
{
    MachineEntry e{};
    e.a20_enable_method = 3;
    e.a20_disable_method = 3;
    e.shutdown_method = 2;
    e.rom_checksum = 0x12AB34CD;
    return e;
}

TEST(DbCopy, DbEntryLine)
{
    // The formatted line takes 67 characters and a terminator, so 96 bytes leave room.
    char line[96];
    pmconf::format_db_entry(example_entry(), line, sizeof line);
    EXPECT_STREQ(line, "db_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h");

    // Differing values in the fields expose a swapped order or a wrong width. Bytes print as two
    // hex digits, words as four and the checksum as eight, each with a leading 0 and a closing h:
    // 0x000A becomes 0000Ah. An assembler needs that leading 0, since it would read FFh as a name.
    MachineEntry e{0xFF, 0x07, 0xA5, 0x000A, 0xBEEF, 0x0000002F, 0x11, 0x2233, 0xFFFF};
    pmconf::format_db_entry(e, line, sizeof line);
    EXPECT_STREQ(line, "db_entry 0FFh 007h 0A5h 0000Ah 0BEEFh 00000002Fh 011h 02233h 0FFFFh");
}

TEST(DbCopy, RecordsAppendWithDosLineEnds)
{
    pmconf_test::ScratchDir dir;
    // The base name carries no extension; write_db_copy adds ".DB" itself.
    const std::string base = dir.file("PMCONF");
    MachineEntry second = example_entry();
    // A different shutdown method makes the second record recognizable, so the comparison also
    // proves the order of the records.
    second.shutdown_method = 5;

    // The comment's own carriage return is kept in front of the line end, which gives "\r\r\n" in
    // the file.
    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), "first comment\r", example_entry(), false));
    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), "\r", second, false));
    // With the last argument true, the request to send the file in is written ahead of this
    // record's comment line.
    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), "Award BIOS v4.5", example_entry(), true));
    // A null comment is accepted and still produces a comment line, "; " with nothing after it.
    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), nullptr, example_entry(), false));

    const std::string entry = "db_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h\r\n";
    EXPECT_EQ(pmconf_test::read_file(base + ".DB"),
              "; first comment\r\r\n" + entry + "; \r\r\n" +
                  "db_entry 003h 003h 005h 00000h 00000h 012AB34CDh 000h 00000h 00000h\r\n" +
                  "Please send this file to Ardenvale International.\r\n\r\n\r\n"
                  "; Award BIOS v4.5\r\n" +
                  entry + "; \r\n" + entry);
}

TEST(DbCopy, UnopenableFileIsReported)
{
    pmconf_test::ScratchDir dir;
    // The parent folders do not exist. The call has to fail with its message and must not create
    // them.
    const std::string base = dir.file("no/such/dir/NAME");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pmconf::write_db_copy(base.c_str(), "", example_entry(), true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't open .db file\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

// The copy file is replaced whole, with its permissions, through its symbolic
// link, and no file beside it is touched: not one with a name like the new
// file's, which may be the kernel file itself.
TEST(DbCopy, ReplacedWholeAndNothingBesideItTouched)
{
    using Contents = std::map<std::string, std::string>;
    // The bytes that one call with the comment "new" adds; each case that succeeds expects them
    // after the old content, if there was any.
    const std::string record = "; new\r\ndb_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h\r\n";
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*make)(const pmconf_test::ScratchDir& dir);
        bool written;
        // The exact standard output, where an empty string demands that the call prints nothing.
        const char* output;
        // The whole folder afterwards, name to content: "file:" and the bytes, or "link:" and the
        // target. A leftover temporary file would appear as an extra entry and fail the case.
        Contents after;
    };
    const Case cases[] = {
        {"a user's files named like the old new file and backup",
         [](const pmconf_test::ScratchDir& d) {
             pmconf_test::write_file(d.file("NOTE.DB"), "; old\r\n");
             pmconf_test::write_file(d.file("NOTE.DB$"), "MZ a kernel file");
             pmconf_test::write_file(d.file("NOTE.DB~"), "mine");
         },
         true,
         "",
         {{"NOTE.DB", "file:; old\r\n" + record}, {"NOTE.DB$", "file:MZ a kernel file"}, {"NOTE.DB~", "file:mine"}}},
        {"the first record, the user's NOTE.DB$ beside it",
         [](const pmconf_test::ScratchDir& d) { pmconf_test::write_file(d.file("NOTE.DB$"), "MZ a kernel file"); },
         true,
         "",
         {{"NOTE.DB", "file:" + record}, {"NOTE.DB$", "file:MZ a kernel file"}}},
        {"a symbolic link: the file it names takes the record",
         [](const pmconf_test::ScratchDir& d) {
             pmconf_test::write_file(d.file("real.db"), "; old\r\n");
             // The target is relative, so it is resolved from the link's own folder. The link must
             // survive: replacing NOTE.DB itself would turn it into a regular file and leave
             // real.db old.
             std::filesystem::create_symlink("real.db", d.file("NOTE.DB"));
         },
         true,
         "",
         {{"NOTE.DB", "link:real.db"}, {"real.db", "file:; old\r\n" + record}}},
        {"a symbolic link to nothing",
         [](const pmconf_test::ScratchDir& d) { std::filesystem::create_symlink("gone.db", d.file("NOTE.DB")); },
         false,
         "PMCONF: NOTE.DB is a symbolic link to nothing\ncan't open .db file\n",
         {{"NOTE.DB", "link:gone.db"}}},
        {"a hard link: the other name keeps the old file",
         [](const pmconf_test::ScratchDir& d) {
             pmconf_test::write_file(d.file("NOTE.DB"), "; old\r\n");
             // Both names share one file at first. Writing in place would change other.db as well;
             // putting a new file under NOTE.DB leaves it with the old bytes.
             std::filesystem::create_hard_link(d.file("NOTE.DB"), d.file("other.db"));
         },
         true,
         "",
         {{"NOTE.DB", "file:; old\r\n" + record}, {"other.db", "file:; old\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pmconf_test::ScratchDir dir;
        c.make(dir);
        const auto here = std::filesystem::current_path();
        // The run moves into the folder so that the name passed is just "NOTE" and the messages
        // contain no scratch path. The working folder belongs to the whole process, so it has to
        // be put back.
        std::filesystem::current_path(dir.path());
        testing::internal::CaptureStdout();
        // EXPECT rather than ASSERT: the test goes on after a mismatch, ends the capture and
        // restores the working folder.
        EXPECT_EQ(pmconf::write_db_copy("NOTE", "new", example_entry(), false), c.written);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        std::filesystem::current_path(here);
        EXPECT_EQ(folder_contents(dir.path()), c.after);
    }
}

TEST(DbCopy, ReplacedWithItsPermissions)
{
    pmconf_test::ScratchDir dir;
    const std::string base = dir.file("NOTE");
    pmconf_test::write_file(base + ".DB", "; old\r\n");
    // chmod sets the mode regardless of the umask, and 0640 differs from the 0644 a new file
    // commonly gets, so permissions that were not carried over would show.
    chmod((base + ".DB").c_str(), 0640);
    struct stat st;
    ASSERT_EQ(stat((base + ".DB").c_str(), &st), 0);
    const ino_t old_inode = st.st_ino;

    ASSERT_TRUE(pmconf::write_db_copy(base.c_str(), "new", example_entry(), false));
    ASSERT_EQ(stat((base + ".DB").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits together with
    // setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(st.st_ino, old_inode) << "a new file took the old one's place";
}

TEST(DbCopy, FailedWriteLeavesTheFileAsItWas)
{
    // A child whose files may not grow beyond the old copy file's size: the
    // replacement cannot be completed.
    pmconf_test::ScratchDir dir;
    const std::string base = dir.file("FULL");
    const std::string old = "; first\r\n" + std::string(100, 'x') + "\r\n";
    pmconf_test::write_file(base + ".DB", old);
    // The size limit applies to a whole process and would hamper the test program too, hence a
    // child.
    pid_t child = fork();
    if (child == 0) {
        // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write fail with
        // an error that write_db_copy can report.
        signal(SIGXFSZ, SIG_IGN);
        // The old file has 9 + 100 + 2 = 111 bytes, so the limit is 131. The comment line and the
        // entry alone add 8 + 69 = 77, so the new file cannot fit.
        struct rlimit limit = {old.size() + 20, old.size() + 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool written = pmconf::write_db_copy(base.c_str(), "more", example_entry(), true);
        // _exit does not flush stdio, so pending output is written first. _exit also keeps the
        // child from running the exit handlers it inherited from the test program.
        fflush(stdout);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the failure is reported";
    // The old bytes are intact and FULL.DB is the only name in the folder, so the unfinished
    // replacement is gone as well.
    EXPECT_EQ(folder_contents(dir.path()), (std::map<std::string, std::string>{{"FULL.DB", "file:" + old}}));
}

TEST(DbCopy, HoldsTheRecordOfAnEntry)
{
    char line[96];
    pmconf::format_db_entry(example_entry(), line, sizeof line);
    // The line end belongs to what is searched for, so a last line that was cut off before it does
    // not count as a record.
    const std::string record = std::string(line) + "\r\n";
    // Differs from the example entry only in the shutdown method, 004h instead of 002h.
    const std::string other_records = "; x\r\ndb_entry 003h 003h 004h 00000h 00000h 012AB34CDh 000h 00000h 00000h\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool holds;
    };
    // With 500 bytes in front, the 69-byte record crosses offset 512 after its first 12
    // characters. In the broken start, 16 characters match before a "d" comes where "3" is due;
    // that "d" must itself count as the start of a new match.
    const std::vector<Case> cases = {
        {"the record", "; x\r\n" + record, true},
        {"across a 512-byte block", std::string(500, 'a') + record, true},
        {"after a broken start", "db_entry 003h 00" + record, true},
        {"another entry only", other_records, false},
        // Another entry's two records hold this line's characters in order,
        // scattered: only a match that restarts at each difference tells them apart.
        {"another entry's records, twice", other_records + other_records, false},
        {"without its line end", "; x\r\n" + std::string(line), false},
        {"empty", "", false},
    };
    pmconf_test::ScratchDir dir;
    const std::string base = dir.file("HOLD");
    // Checked before the loop creates HOLD.DB: a missing file means that no record is held.
    EXPECT_FALSE(pmconf::db_copy_holds(base.c_str(), example_entry())) << "no file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pmconf_test::write_file(base + ".DB", c.bytes);
        EXPECT_EQ(pmconf::db_copy_holds(base.c_str(), example_entry()), c.holds);
    }
}

}  // namespace

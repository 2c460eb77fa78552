// Runs of the built pmdb in scratch folders: merge over copy files of every kind
// (one written by the DOS build under DOSBox among them), apply with its refusals
// and its lock, list, and the kernel-file messages it shares with pmconf.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pmdb/tests/pmdb_run.h"
#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"
#include "tests/support/pty_session.h"

namespace {

using namespace pmconf_test;
using pmdb_test::run_pmdb;

// Runs the built pmdb, and make-sample-kernel, as a user would and compares output, messages, exit
// status and the files left behind. The constants and record builders make copy file text; the
// PmdbMerge tests give it to merge, and the PmdbKernel tests put a slot table into a kernel file
// for apply and list. Expected line numbers and offsets follow from the builders: a configure
// record has five lines and a plain one two, and slot i of a kernel made by put_kernel starts at
// byte 300 + 16 + 16 * i.
const std::string header = "Please send this file to Ardenvale International.\r\n\r\n\r\n";
// Entries as the analysis writes them, with their db_entry lines.
const std::string at_line = "db_entry 002h 002h 002h 00000h 00000h 05536306Dh 000h 00000h 00000h";
// Differs from at_line only in the shutdown method, 4 against 2, which is enough to make a
// conflict.
const std::string at_386 = "db_entry 002h 002h 004h 00000h 00000h 05536306Dh 000h 00000h 00000h";  // same checksum
const std::string ps2_line = "db_entry 003h 003h 002h 00000h 00000h 05F222751h 000h 00000h 00000h";
const std::string vectra_line = "db_entry 002h 002h 003h 00000h 00008h 000001234h 000h 00000h 00000h";
// Well formed as a line, but its enable method FFh means that none was found; merge and apply
// refuse it for that value.
const std::string inconclusive = "db_entry 0FFh 002h 002h 00000h 00000h 000004321h 000h 00000h 00000h";

std::string configure_record(const std::string& text, const std::string& line)
{
    return header + "; " + text + "\r\n" + line + "\r\n";
}
// The typed text keeps a CR of its own in front of the line end, so merged output shows it as a
// comment that ends in \r.
std::string analyse_record(const std::string& typed, const std::string& line)
{
    return "; " + typed + "\r\r\n" + line + "\r\n";
}
// The two-line form that merge itself writes, so expected output is built with it too.
std::string record(const std::string& comment, const std::string& line)
{
    return "; " + comment + "\r\n" + line + "\r\n";
}

std::string fixture(const std::string& name) { return read_file(std::string(PMDB_FIXTURES) + "/" + name); }

TEST(PmdbMerge, TableOfCopyFiles)
{
    const std::string dos = fixture("dosbox_run.DB");
    const std::string dos_line = "db_entry 002h 002h 004h 00000h 00000h 031F3810Fh 000h 00000h 00000h";
    // Both runs gave the same entry: one record with the BIOS text and the typed comment.
    const std::string dos_merged = "; IBM COMPATIBLE 486 BIOS COPYRIGHT The DOSBox Team.\r\n" +
                                   record("DOSBox run, analyse only\r", dos_line);
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::string out, err;
        int status;
    };
    const std::vector<Case> cases = {
        {"duplicates: the same machine configured twice and analysed once",
         {{"a.DB", configure_record("AT BIOS 3.10", at_line) + analyse_record("bench", at_line)},
          {"b.DB", configure_record("Vectra", vectra_line) + configure_record("AT BIOS 3.10", at_line)}},
         {"a.DB", "b.DB"},
         record("Vectra", vectra_line) + "; AT BIOS 3.10\r\n" + record("bench\r", at_line),
         "pmdb: 2 machines from 4 records\n",
         0},
        {"a conflict stops the run with both sources",
         {{"a.DB", configure_record("AT", at_line)}, {"b.DB", record("PS/2", ps2_line) + record("AT 386", at_386)}},
         {"a.DB", "b.DB"},
         "",
         "pmdb: BIOS checksum 5536306Dh has different entries:\n"
         "pmdb:   a.DB:5: " +
             at_line +
             "\n"
             "pmdb:   b.DB:4: " +
             at_386 +
             "\n"
             "pmdb: 1 conflict; nothing written (--winner=first or --winner=last decides)\n",
         1},
        {"the last one wins when asked",
         {{"a.DB", configure_record("AT", at_line)}, {"b.DB", record("AT 386", at_386)}},
         {"--winner=last", "a.DB", "b.DB"},
         record("AT 386", at_386),
         "pmdb: BIOS checksum 5536306Dh has different entries:\n"
         "pmdb:   a.DB:5: " +
             at_line +
             "\n"
             "pmdb:   b.DB:2: " +
             at_386 +
             "\n"
             "pmdb:   b.DB:2 wins (--winner=last)\n"
             "pmdb: 1 machine from 2 records\n",
         0},
        {"malformed lines and entries no analysis writes, each as file:line",
         {{"a.DB", record("fine", ps2_line)},
          {"b.DB", "; cut\r\ndb_entry 002h 002h\r\n" + record("none found", inconclusive) + "stray\r\n"}},
         {"a.DB", "b.DB", "missing.DB"},
         "",
         "pmdb: b.DB:2: a db_entry line not in the form db_entry 0XXh 0XXh 0XXh 0XXXXh 0XXXXh 0XXXXXXXXh 0XXh "
         "0XXXXh 0XXXXh: the line ends before field 3, the shutdown method\n"
         "pmdb: b.DB:4: A20 enable method FFh: none was found (an inconclusive analysis)\n"
         "pmdb: b.DB:5: not a line of a copy file\n"
         "pmdb: cannot read missing.DB: No such file or directory\n"
         "pmdb: nothing written\n",
         1},
        {"an empty comment is dropped where the machine has another; one alone gives an empty comment line",
         {{"a.DB", record("", at_line) + record("AT", at_line) + record("", vectra_line)}},
         {"a.DB"},
         record("", vectra_line) + record("AT", at_line),
         "pmdb: 2 machines from 3 records\n",
         0},
        {"a line longer than a copy file line may hold",
         {{"a.DB", record("AT", at_line) + "; " + std::string(1100, 'c') + "\r\n" + at_line + "\r\n"}},
         {"a.DB"},
         "",
         "pmdb: a.DB:3: a line longer than 1024 bytes\npmdb: nothing written\n",
         1},
        {"empty files and a header alone",
         {{"a.DB", ""}, {"b.DB", header}},
         {"a.DB", "b.DB"},
         "",
         "pmdb: 0 machines from 0 records\n",
         0},
        // Written by the DOS build under DOSBox: a configure run, then an
        // analyse-only run of the same machine with a typed comment.
        {"a copy file of the DOS build",
         {{"31F3810F.DB", dos}},
         {"31F3810F.DB"},
         dos_merged,
         "pmdb: 1 machine from 2 records\n",
         0},
        {"names from a list, with the DOS file among them",
         {{"a.DB", record("Vectra", vectra_line)}, {"31F3810F.DB", dos}, {"list.txt", "a.DB\r\n\r\n31F3810F.DB\n"}},
         {"--files-from=list.txt"},
         record("Vectra", vectra_line) + dos_merged,
         "pmdb: 2 machines from 3 records\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        for (const auto& [name, bytes] : c.files) write_file(dir.file(name), bytes);
        std::vector<std::string> args{"merge"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        pmdb_test::PmdbResult r = run_pmdb(dir, args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(read_file(dir.file(name)), bytes) << name << " is only read";
    }
}

// Merges into a file that is also an input, reads the result back, then makes a merge fail to see
// that the good output stays.
TEST(PmdbMerge, OutputFileIsReplacedWholeOrLeftAlone)
{
    ScratchDir dir;
    const std::string all = record("AT", at_line);
    write_file(dir.file("ALL.DB"), all);
    // PS/2 comes with two comments, so the merged record has two comment lines in front of one
    // entry.
    write_file(dir.file("new.DB"), configure_record("PS/2", ps2_line) + analyse_record("x", ps2_line));
    // The output may be one of the inputs: everything is read before it is replaced.
    pmdb_test::PmdbResult r = run_pmdb(dir, {"merge", "-o", "ALL.DB", "ALL.DB", "new.DB"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string merged = record("AT", at_line) + "; PS/2\r\n" + record("x\r", ps2_line);
    EXPECT_EQ(read_file(dir.file("ALL.DB")), merged);
    // The merged file reads back as itself.
    r = run_pmdb(dir, {"merge", "ALL.DB"});
    // Several comment lines in front of an entry are read as one record, so merging a merged file
    // changes nothing.
    EXPECT_EQ(r.out, merged);

    // A run that fails writes nothing, and leaves no temporary file behind.
    write_file(dir.file("bad.DB"), "; x\r\n" + at_386 + "\r\n");
    // bad.DB has the checksum of a machine in ALL.DB with another shutdown method; without
    // --winner that conflict ends the run with status 1.
    r = run_pmdb(dir, {"merge", "-o", "ALL.DB", "ALL.DB", "bad.DB"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir.file("ALL.DB")), merged);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // ALL.DB, new.DB and bad.DB; a fourth would be a temporary file.
    EXPECT_EQ(files, 3u);
}

// -o takes what a user's file may be: a regular file with a write bit (also for
// root), through its links, with its mode kept; "-" is standard output. Anything
// else is refused before anything waits, and stays as it was.
TEST(PmdbMerge, OutputPathsFollowTheRulesOfTheFilesAUserOwns)
{
    using Contents = std::map<std::string, std::string>;
    const std::string input = record("AT", at_line);
    // One plain record alone is already in merged form, so output equals input.
    const std::string merged = record("AT", at_line);
    const std::string refused = "pmdb: nothing written\n";
    struct Case {
        const char* name;
        bool (*make)(const ScratchDir& dir);  // false: cannot be made here (a device without the right)
        const char* output;
        std::string out, err;
        int status;
        // What folder_contents is to report: the kind of each name, with the bytes for a file and
        // the target for a link.
        Contents after;  // besides in.DB
    };
    // A refused path must stay as it was, and the run must end by itself: opening a FIFO for
    // writing would wait for a reader. Through a link the target is replaced and the link stays,
    // so "o" is still link:real while "real" has the new bytes.
    const std::vector<Case> cases = {
        {"a FIFO, which would block",
         [](const ScratchDir& d) { return mkfifo(d.file("o").c_str(), 0644) == 0; },
         "o",
         "",
         "pmdb: cannot write o: it is a FIFO, not a regular file\n" + refused,
         1,
         {{"o", "fifo"}}},
        {"a device node",
         [](const ScratchDir& d) { return mknod(d.file("o").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "o",
         "",
         "pmdb: cannot write o: it is a character device, not a regular file\n" + refused,
         1,
         {{"o", "device"}}},
        {"a read-only file, also for root",
         [](const ScratchDir& d) {
             // The mode is what refuses this one: root could open the file for writing whatever
             // its bits say.
             write_file(d.file("o"), "old");
             return chmod(d.file("o").c_str(), 0444) == 0;
         },
         "o",
         "",
         "pmdb: cannot write o: the file is read-only\n" + refused,
         1,
         {{"o", "file:old"}}},
        {"a folder",
         [](const ScratchDir& d) { return std::filesystem::create_directory(d.file("o")); },
         "o",
         "",
         "pmdb: cannot write o: it is a folder, not a regular file\n" + refused,
         1,
         {{"o", "other"}}},
        {"a link to nothing",
         [](const ScratchDir& d) { return symlink("gone", d.file("o").c_str()) == 0; },
         "o",
         "",
         "pmdb: cannot write o: it is a symbolic link to nothing\n" + refused,
         1,
         {{"o", "link:gone"}}},
        {"a link: the file it names is replaced",
         [](const ScratchDir& d) {
             write_file(d.file("real"), "old");
             return symlink("real", d.file("o").c_str()) == 0;
         },
         "o",
         "",
         "pmdb: 1 machine from 1 record\n",
         0,
         {{"o", "link:real"}, {"real", "file:" + merged}}},
        {"- is standard output",
         [](const ScratchDir&) { return true; },
         "-",
         merged,
         "pmdb: 1 machine from 1 record\n",
         0,
         {}},
        {"a user's files named like an old temporary file stay",
         [](const ScratchDir& d) {
             // Two names of the kind a temporary file might have; the run must neither use nor
             // remove them.
             write_file(d.file("o.AbC123"), "mine");
             write_file(d.file(".o.1.part"), "mine");
             return true;
         },
         "o",
         "",
         "pmdb: 1 machine from 1 record\n",
         0,
         {{"o", "file:" + merged}, {"o.AbC123", "file:mine"}, {".o.1.part", "file:mine"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (!c.make(dir)) {
            // make has just failed, so errno tells why. EPERM is what mknod gives a caller without
            // the right to make a device; a different reason fails the test.
            ASSERT_EQ(errno, EPERM) << "only a device may be refused to its maker";
            continue;
        }
        write_file(dir.file("in.DB"), input);
        pmdb_test::PmdbResult r = run_pmdb(dir, {"merge", "-o", c.output, "in.DB"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        Contents after = c.after;
        // The cases leave in.DB out of their lists. The whole folder is compared, so a temporary
        // file left behind fails the case.
        after["in.DB"] = "file:" + input;
        EXPECT_EQ(folder_contents(dir.path()), after);
    }

    // The mode of the file replaced is kept.
    ScratchDir dir;
    write_file(dir.file("in.DB"), input);
    write_file(dir.file("o"), "old");
    ASSERT_EQ(chmod(dir.file("o").c_str(), 0600), 0);
    ASSERT_EQ(run_pmdb(dir, {"merge", "-o", "o", "in.DB"}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(dir.file("o").c_str(), &st), 0);
    // The mask 07777 keeps the permission, set-ID and sticky bits and leaves out the file type.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The merged file is on the disk before it takes the old one's name, and the
// name is on the disk after: the system calls of a run, traced.
TEST(PmdbMerge, OutputIsSyncedBeforeItsRenameAndTheFolderAfter)
{
    const char strace[] = "/usr/bin/strace";
    // Being installed is not enough, as a container may forbid tracing; a trial run on /bin/true
    // decides whether the test can be done.
    if (access(strace, X_OK) != 0 || std::system("/usr/bin/strace -qq -o /dev/null /bin/true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace processes here (not installed, or ptrace refused in this sandbox)";
    ScratchDir dir;
    write_file(dir.file("in.DB"), record("AT", at_line));
    write_file(dir.file("out.DB"), "old");
    // The leak check of a sanitized build cannot run under a tracer.
    const std::string command = "cd '" + dir.path().string() + "' && ASAN_OPTIONS=detect_leaks=0 " + strace +
                                " -f -qq -o trace -e trace=fsync,fdatasync,rename,renameat,renameat2 '" +
                                testsupport::program_path("pmdb") + "' merge -o out.DB in.DB >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir.file("out.DB")), record("AT", at_line));
    std::vector<std::string> calls;  // the call names in order
    std::istringstream trace(read_file(dir.file("trace")));
    for (std::string line; std::getline(trace, line);) {
        // What stands before the parenthesis is the call name, with a process number in front
        // where strace writes one; that is why the searches below look for a part of the text. A
        // line without a parenthesis is no call and is skipped.
        const auto open = line.find('(');
        if (open != std::string::npos) calls.push_back(line.substr(0, open));
    }
    // The first rename, under any of its three names, splits the list: a sync has to stand on each
    // side of it.
    const auto rename = std::find_if(calls.begin(), calls.end(),
                                     [](const std::string& c) { return c.find("rename") != std::string::npos; });
    ASSERT_NE(rename, calls.end()) << read_file(dir.file("trace"));
    auto is_sync = [](const std::string& c) { return c.find("sync") != std::string::npos; };
    EXPECT_TRUE(std::any_of(calls.begin(), rename, is_sync)) << "the file synced before the rename";
    EXPECT_TRUE(std::any_of(rename, calls.end(), is_sync)) << "the folder synced after it";
}

// A kernel file with a table of the given slots, and its bytes before a run.
class PmdbKernel : public testing::Test {
protected:
    // Builds a kernel of 300 bytes, the table and 100 bytes behind it, and keeps a copy in before,
    // so a test can show exactly which bytes a run changed. count is the number the table states;
    // slots holds the bytes of the slots, 16 each.
    void put_kernel(short count, const std::string& slots)
    {
        before = kernel_image(300, count, slots, 100);
        write_file(dir.file("PMCORE.EXE"), before);
    }
    std::string kernel() { return read_file(dir.file("PMCORE.EXE")); }
    // The first slot lies 16 bytes into the table: slot 0 is at byte 316 of the file, slot 1 at
    // 332.
    std::string slot_in(const std::string& image, int i) { return image.substr(300 + 16 + 16 * i, 16); }

    ScratchDir dir;
    std::string before;
};

const std::string free_slot(16, '\0');
// The table form of at_line: methods 2, 2, 2 and the same checksum, so apply finds the two equal.
const std::string at_slot = slot_bytes(2, 2, 2, 0x5536306D);
const std::string ps2_slot = slot_bytes(3, 3, 2, 0x5F222751);

TEST_F(PmdbKernel, ApplyAddsNewMachinesAndLeavesTheSameAlone)
{
    // Slots 1 and 3 are free; the new machine takes the first of them.
    put_kernel(4, at_slot + free_slot + ps2_slot + free_slot);
    write_file(dir.file("in.DB"), record("AT", at_line) + record("Vectra", vectra_line));
    pmdb_test::PmdbResult r = run_pmdb(dir, {"apply", "in.DB"});
    EXPECT_EQ(r.out,
              "00001234h slot 1: added (in.DB:4)\n"
              "5536306Dh slot 0: already in the table with this entry (in.DB:2)\n"
              "pmdb: PMCORE.EXE: 1 added, 0 replaced, 1 already there\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::string expected = before;
    std::string vectra = slot_bytes(2, 2, 3, 0x1234);
    // The call above gives no flags, so the flag 0008h is set by hand. Three method bytes and two
    // bytes of shutdown flags come first, which puts the low byte of the other flags at 5.
    vectra[5] = 0x08;
    expected.replace(300 + 16 + 16, 16, vectra);
    EXPECT_EQ(kernel(), expected) << "only the new machine's slot changes";
}

TEST_F(PmdbKernel, ApplyRefusesAndWritesNothing)
{
    const std::string at_other = slot_bytes(2, 2, 4, 0x5536306D);
    struct Case {
        const char* name;
        short count;
        std::string slots;
        std::string copy;
        std::vector<std::string> options;
        std::string out, err;
    };
    // apply is all or nothing: what would have fitted is reported as "would be added" and not
    // written. In the second case the records go by checksum: 00001234h gets the last free slot,
    // 5536306Dh is there already, and 5F222751h finds none. The last case shows that --replace
    // settles differences with the table, not those between copy file records.
    const std::vector<Case> cases = {
        {"an entry that differs from the table's",
         3,
         at_other + free_slot + free_slot,
         record("AT", at_line) + record("PS/2", ps2_line),
         {},
         "5536306Dh slot 0: the table holds " + at_386 +
             "; kept (in.DB:2)\n"
             "5F222751h slot 1: would be added (in.DB:4)\n"
             "pmdb: PMCORE.EXE: nothing written (1 would be added, 0 replaced, 0 already there)\n",
         "pmdb: 1 entry differs from the table's; nothing written (--replace takes the copy files')\n"},
        {"no room for two of three",
         2,
         at_slot + free_slot,
         record("AT", at_line) + record("PS/2", ps2_line) + record("Vectra", vectra_line),
         {},
         "00001234h slot 1: would be added (in.DB:6)\n"
         "5536306Dh slot 0: already in the table with this entry (in.DB:2)\n"
         "5F222751h: no free slot (in.DB:4)\n"
         "pmdb: PMCORE.EXE: nothing written (1 would be added, 0 replaced, 1 already there)\n",
         "pmdb: no room in the table: 1 record did not fit; nothing written\n"},
        {"one bad record among good ones",
         3,
         free_slot + free_slot + free_slot,
         record("AT", at_line) + "; x\r\n" + inconclusive + "\r\n",
         {},
         "",
         "pmdb: in.DB:4: A20 enable method FFh: none was found (an inconclusive analysis)\n"
         "pmdb: nothing written\n"},
        {"a conflict between copy files",
         3,
         free_slot + free_slot + free_slot,
         record("AT", at_line) + record("AT", at_386),
         {"--replace"},
         "",
         "pmdb: BIOS checksum 5536306Dh has different entries:\n"
         "pmdb:   in.DB:2: " +
             at_line +
             "\n"
             "pmdb:   in.DB:4: " +
             at_386 +
             "\n"
             "pmdb: 1 conflict; nothing written (--winner=first or --winner=last decides)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the kernel and sets before anew for each case, as the cases share one folder.
        put_kernel(c.count, c.slots);
        write_file(dir.file("in.DB"), c.copy);
        std::vector<std::string> args{"apply", "in.DB"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        pmdb_test::PmdbResult r = run_pmdb(dir, args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(kernel(), before);
    }
}

TEST_F(PmdbKernel, ApplyReplacesOnlyWhenAsked)
{
    // Slot 0 has the machine's checksum with shutdown method 4, the copy file has 2. The slot is
    // overwritten where it is, and the report quotes the entry that was replaced.
    put_kernel(2, slot_bytes(2, 2, 4, 0x5536306D) + free_slot);
    write_file(dir.file("in.DB"), record("AT", at_line));
    pmdb_test::PmdbResult r = run_pmdb(dir, {"apply", "--replace", "in.DB"});
    EXPECT_EQ(r.out, "5536306Dh slot 0: replaced " + at_386 +
                         " (in.DB:2)\n"
                         "pmdb: PMCORE.EXE: 0 added, 1 replaced, 0 already there\n");
    EXPECT_EQ(r.status, 0);
    std::string expected = before;
    expected.replace(300 + 16, 16, at_slot);
    EXPECT_EQ(kernel(), expected);
}

TEST_F(PmdbKernel, ReadOnlyKernelIsRefused)
{
    put_kernel(2, free_slot + free_slot);
    chmod(dir.file("PMCORE.EXE").c_str(), 0444);
    write_file(dir.file("in.DB"), record("AT", at_line));
    pmdb_test::PmdbResult r = run_pmdb(dir, {"apply", "in.DB"});
    EXPECT_EQ(r.err, "PMCONF: can't access PMCORE file: PMCORE.EXE\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kernel(), before);
}

// The table read under the lock is the one decided on: a slot that another
// program filled while pmdb waited for the lock is not overwritten.
TEST_F(PmdbKernel, ApplyWaitsForTheLockAndRereadsTheTable)
{
    put_kernel(3, free_slot + free_slot + free_slot);
    write_file(dir.file("in.DB"), record("PS/2", ps2_line));
    // Close-on-exec keeps the spawned pmdb from inheriting this descriptor, and with it a share in
    // the lock.
    int fd = open(dir.file("PMCORE.EXE").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    pmdb_test::PmdbResult r{};
    // run_pmdb returns only when pmdb has ended, so it needs a thread of its own while this one
    // holds the lock. r belongs to that thread until the join.
    std::thread runner([&] { r = run_pmdb(dir, {"apply", "in.DB"}); });
    // Time for pmdb to start and reach the lock. If it comes later it finds the slot filled all
    // the same, so a slow machine does not fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Fills slot 0 as another program would, with the lock still held: the entry pmdb adds must
    // then go to slot 1.
    ASSERT_EQ(pwrite(fd, at_slot.data(), 16, 300 + 16), 16);
    flock(fd, LOCK_UN);
    runner.join();
    close(fd);
    EXPECT_EQ(r.out, "5F222751h slot 1: added (in.DB:2)\npmdb: PMCORE.EXE: 1 added, 0 replaced, 0 already there\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string after = kernel();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(slot_in(after, 0), at_slot);
    EXPECT_EQ(slot_in(after, 1), ps2_slot);
}

// The file that the kernel's name holds when the lock is had is the one
// written: one put in its place while pmdb waited takes the records, and a
// name that holds nothing then is refused with nothing made.
TEST_F(PmdbKernel, ApplyWritesWhatTheNameHoldsUnderTheLock)
{
    // Laid out differently from the fixture's kernel: the table starts after 40 bytes and has two
    // slots, so slot 0 is at byte 56. Offsets worked out from the first file would land in the
    // wrong place.
    const std::string other = kernel_image(40, 2, free_slot + free_slot, 10);
    struct Case {
        const char* name;
        bool replaced;  // or removed
        // after is the file expected under the name at the end; empty stands for no file.
        std::string out, err, after;
        int status;
    };
    std::string other_after = other;
    other_after.replace(40 + 16, 16, ps2_slot);
    const std::vector<Case> cases = {
        {"replaced", true,
         "5F222751h slot 0: added (in.DB:2)\npmdb: PMCORE.EXE: 1 added, 0 replaced, 0 already there\n", "", other_after,
         0},
        {"removed", false, "", "PMCONF: cannot find PMCORE file: PMCORE.EXE\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_kernel(3, free_slot + free_slot + free_slot);
        write_file(dir.file("in.DB"), record("PS/2", ps2_line));
        int fd = open(dir.file("PMCORE.EXE").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        pmdb_test::PmdbResult r{};
        std::thread runner([&] { r = run_pmdb(dir, {"apply", "in.DB"}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        if (c.replaced) {
            write_file(dir.file("NEW.EXE"), other);
            // The rename puts a new file under the name, while fd and its lock stay with the old
            // one. A pmdb that waited on the old file gets a lock that no longer covers the name,
            // and has to look the name up again.
            std::filesystem::rename(dir.file("NEW.EXE"), dir.file("PMCORE.EXE"));
        } else {
            // The old file lives on through fd, but apply must go by the name: it reports the loss
            // and makes no new file.
            std::filesystem::remove(dir.file("PMCORE.EXE"));
        }
        std::string old_bytes(before.size(), '\0');
        ASSERT_EQ(pread(fd, old_bytes.data(), old_bytes.size(), 0), static_cast<ssize_t>(before.size()));
        flock(fd, LOCK_UN);
        runner.join();
        close(fd);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(old_bytes, before) << "the file that lost the name is not written";
        EXPECT_EQ(std::filesystem::exists(dir.file("PMCORE.EXE")), !c.after.empty());
        if (!c.after.empty()) {
            EXPECT_EQ(kernel(), c.after);
        }
    }
}

// A lock held longer than a write-back takes is reported, not waited out.
TEST_F(PmdbKernel, ApplyGivesUpOnALockHeldForLong)
{
    put_kernel(2, free_slot + free_slot);
    write_file(dir.file("in.DB"), record("PS/2", ps2_line));
    int fd = open(dir.file("PMCORE.EXE").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Held until pmdb has ended, so no thread is needed: the run has to stop by its own time
    // limit.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // run_built starts programs with this process's environment, so the variable reaches pmdb. It
    // is removed after the run to leave later tests their usual wait.
    setenv("PMCONF_LOCK_WAIT_MS", "1000", 1);  // the wait, shortened
    pmdb_test::PmdbResult r = run_pmdb(dir, {"apply", "in.DB"});
    unsetenv("PMCONF_LOCK_WAIT_MS");
    close(fd);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pmdb: PMCORE.EXE is locked by another program; nothing written\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kernel(), before);
}

// A slot is free by its first byte (the A20 enable method) alone: one that
// carries a checksum behind a zero first byte is free, one with a first byte and
// no checksum is occupied.
TEST_F(PmdbKernel, ListShowsOccupiedSlotsAndCountsFreeOnes)
{
    const std::string free_with_checksum = slot_bytes(0, 2, 2, 0x5536306D);
    const std::string occupied_without_checksum = slot_bytes(2, 2, 2, 0);
    // Slots 0, 2 and 4 are free and 1, 3 and 5 occupied. Judged by the checksum, slot 2 would be
    // listed and slot 5 left out.
    put_kernel(6, free_slot + at_slot + free_with_checksum + ps2_slot + free_slot + occupied_without_checksum);
    const std::string listed = "slot 1: " + at_line + "\nslot 3: " + ps2_line +
                               "\nslot 5: db_entry 002h 002h 002h 00000h 00000h 000000000h 000h 00000h 00000h"
                               "\n3 of 6 slots free\n";
    pmdb_test::PmdbResult r = run_pmdb(dir, {"list"});
    EXPECT_EQ(r.out, listed);
    EXPECT_EQ(r.status, 0);
    // PMCORE.EXE in the current folder is the default, so naming it changes nothing.
    r = run_pmdb(dir, {"list", "-k", "PMCORE.EXE"});
    EXPECT_EQ(r.out, listed);
    // Decoded: each occupied slot's line, then its fields in words under it.
    r = run_pmdb(dir, {"list", "--decoded"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("slot 5: db_entry 002h 002h 002h 00000h 00000h 000000000h 000h 00000h 00000h\n"
                         "    Enable A20 method:  02 8042 output port, without the FFh command\n"),
              std::string::npos)
        << r.out;
    const std::string last_lines = "    BIOS checksum:      00000000\n3 of 6 slots free\n";
    // Guards the subtraction below: for a shorter output it would wrap around and substr would
    // throw.
    ASSERT_GE(r.out.size(), last_lines.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last_lines.size()), last_lines) << r.out;
    // Counts the decoded blocks by their first line; "Disable A20 method:" does not contain the
    // text searched for. Three occupied slots give three blocks, so the free ones get none.
    size_t words = 0;
    for (size_t at = r.out.find("Enable A20 method:"); at != std::string::npos;
         at = r.out.find("Enable A20 method:", at + 1))
        ++words;
    EXPECT_EQ(words, 3u) << r.out;
    EXPECT_EQ(kernel(), before);
}

// Listing only reads: a kernel file that no one may write is listed, and left as it was.
TEST_F(PmdbKernel, ListReadsAReadOnlyKernel)
{
    put_kernel(2, at_slot + free_slot);
    // The mode that makes apply refuse, so list has to manage with reading alone.
    ASSERT_EQ(chmod(dir.file("PMCORE.EXE").c_str(), 0444), 0);
    pmdb_test::PmdbResult r = run_pmdb(dir, {"list"});
    EXPECT_EQ(r.out, "slot 0: " + at_line + "\n1 of 2 slots free\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kernel(), before);
}

// pmdb opens and searches the kernel file as pmconf does, and says the same:
// apply in pmconf's name, since it writes through pmconf's write-back; list,
// which only reads, in its own.
TEST(PmdbKernelMessages, SameAsThePmconfOnes)
{
    struct Case {
        const char* name;
        std::string image;  // empty: no file
        std::string message;
    };
    // The images fail at different steps of finding the table: the file, the marker, the count,
    // the slots. In the last, four slots need 64 bytes and only 20 follow.
    const std::vector<Case> cases = {
        {"no file", "", "PMCONF: cannot find PMCORE file: PMCORE.EXE\n"},
        {"no marker", std::string(500, 'z'), "PMCONF: cannot find machine database in PMCORE\n"},
        {"count 0", kernel_image(10, 0, "", 10), "PMCONF: couldn't allocate memory\n"},
        {"negative count", kernel_image(10, -3, "", 10),
         "PMCONF: machine database in PMCORE has an invalid size (-3)\n"},
        {"cut short", kernel_image(10, 4, std::string(20, '\0'), 0),
         "PMCONF: machine database in PMCORE is cut short\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (!c.image.empty()) write_file(dir.file("PMCORE.EXE"), c.image);
        write_file(dir.file("in.DB"), record("AT", at_line));
        // pmconf itself is run first: the expected text is checked against the real program, and
        // only then is pmdb held to it.
        Result pmconf = run_pmconf(dir, "at286", {"-g"});
        ASSERT_EQ(pmconf.output, banner + c.message) << "the test's own expectation";
        pmdb_test::PmdbResult r = run_pmdb(dir, {"apply", "in.DB"});
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.status, 1);
        r = run_pmdb(dir, {"list"});
        // Drops the six letters of PMCONF and puts pmdb in front; the rest must be the same.
        EXPECT_EQ(r.err, "pmdb" + c.message.substr(std::string("PMCONF").size()));
        EXPECT_EQ(r.status, 1);
        if (!c.image.empty()) {
            EXPECT_EQ(read_file(dir.file("PMCORE.EXE")), c.image);
        }
    }
    ScratchDir dir;
    // A folder under the kernel's name: something is there, so the answer is "can't access", not
    // "cannot find".
    std::filesystem::create_directory(dir.path() / "PMCORE.EXE");
    pmdb_test::PmdbResult r = run_pmdb(dir, {"list"});
    EXPECT_EQ(r.err, "pmdb: can't access PMCORE file: PMCORE.EXE\n");
}

// The sample kernel's writer: its help, and no file named like an option.
TEST(SampleKernel, HelpAndNamesThatLookLikeOptions)
{
    ScratchDir dir;
    for (const char* help : {"--help", "-h"}) {
        pmdb_test::PmdbResult r = pmdb_test::run_built("make-sample-kernel", dir, {help});
        // A search with rfind from position 0 can only match at the start, so the usage line must
        // come first.
        EXPECT_EQ(r.out.rfind("usage: make-sample-kernel <path> [count]\n", 0), 0u) << help;
        EXPECT_NE(r.out.find("1 to 4095"), std::string::npos);
        EXPECT_EQ(r.status, 0);
    }
    // A name with a leading '-' counts as an option, so it is refused and no file is made. The
    // status is 2 here, while pmdb gives 1 for a bad command line.
    pmdb_test::PmdbResult r = pmdb_test::run_built("make-sample-kernel", dir, {"-k", "8"});
    EXPECT_EQ(r.err, "make-sample-kernel: unknown option -k (write ./-k for a file of that name)\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file written";
    // A name that begins with '-' is written as the message says.
    r = pmdb_test::run_built("make-sample-kernel", dir, {"./-k", "8"});
    EXPECT_EQ(r.status, 0);
    // Ties the two programs together: list finds eight free slots in the file just written.
    EXPECT_EQ(run_pmdb(dir, {"list", "-k", "./-k"}).out, "8 of 8 slots free\n");
}

TEST(PmdbCommandLine, HelpAndRefusals)
{
    ScratchDir dir;
    pmdb_test::PmdbResult help = run_pmdb(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: pmdb list [-k KERNEL] [--decoded]\n", 0), 0u);
    // --help wins over the rest of the line: a.DB does not exist in this folder, yet the output is
    // the plain help.
    EXPECT_EQ(run_pmdb(dir, {"merge", "a.DB", "--help"}).out, help.out);
    // What merge writes: the line forms, and several comment lines for one machine.
    for (const char* says : {"; COMMENT\n", "db_entry 0XXh 0XXh 0XXh 0XXXXh 0XXXXh 0XXXXXXXXh 0XXh 0XXXXh 0XXXXh\n",
                             "several where the inputs had several", "default and - : standard output"})
        EXPECT_NE(help.out.find(says), std::string::npos) << says;
    pmdb_test::PmdbResult bad = run_pmdb(dir, {"merge"});
    EXPECT_EQ(bad.err, "pmdb: merge needs at least one copy file\nTry 'pmdb --help'.\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(run_pmdb(dir, {}).status, 1);
}

}  // namespace

// The files a user owns, end to end: read-only and special files refused
// without blocking, pmconf's own files refused as the kernel file, and two runs
// at once on one kernel file that both land; another program's lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"
#include "tests/support/pty_session.h"

namespace {

using namespace pmconf_test;

// Each test runs the pmconf program in scratch folders and judges it by its exit status, the end
// of its output and the bytes left on disk. Tables of cases pair a way of preparing the folder
// with the outcome expected, and a loop plays each case in a fresh folder so that none sees
// another's files. Runs that need no interruption go through run_pmconf with all their input
// prepared. Where the kernel file must change in mid-dialogue, a PtySession holds the program at a
// prompt while the test acts. The spaces here answer the "press the space bar" prompts, with
// plenty to spare.
const std::string keys(60, ' ');

// Every regular file of the folder with its bytes.
std::map<std::string, std::string> contents_of(const ScratchDir& dir)
{
    // Keyed by file name, so two snapshots can be compared in both directions: what was lost or
    // altered, and what was added.
    std::map<std::string, std::string> files;
    // The regular-file test also keeps the snapshot from hanging, since opening a FIFO that has no
    // writer blocks. It follows symbolic links, so a link to /dev/null is left out as well.
    // Subfolders are not entered.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path().string());
    return files;
}

// The name is the checksum in lower-case hex without leading zeros: 0x00012AB0 gives "12ab0.DB".
std::string copy_name(uint32_t sum)
{
    // Eight hex digits, ".DB" and the terminating zero take 12 bytes at most, so the name is never
    // cut.
    char name[16];
    std::snprintf(name, sizeof name, "%x.DB", sum);
    return name;
}

// Each case prepares one unusable file, runs pmconf once and compares the folder before and after.
// A refusal must give the right message and status and also leave the other files as they were,
// with nothing new beside them. A program that simply opened one of the FIFOs would block, so
// finishing at all is part of what is tested.
TEST(UserFiles, ReadOnlyAndSpecialFilesAreRefused)
{
    const std::vector<uint8_t> rom = rom_image("Test BIOS Version 4.20");
    const uint32_t sum = rom_checksum(rom);
    // Three slots: the first belongs to a machine whose checksum is one higher than this one's,
    // the other two are free. This machine is therefore not in the table, and its entry belongs in
    // the second slot.
    const std::string image = kernel_image(300, 3, slot_bytes(1, 1, 1, sum + 1) + std::string(32, '\0'), 200);
    const std::string copy = copy_name(sum);

    struct Case {
        const char* name;
        // May be null when the case needs nothing beyond the usual files. It runs after PMCORE.EXE
        // is written, so it can replace that file or link to it.
        std::function<void(const ScratchDir&)> setup;  // beside PMCORE.EXE and the machine
        std::vector<std::string> args;
        // Compared with the end of the output only. An empty string matches any output, which
        // leaves the status as the test.
        std::string output_tail;
        int status;
        std::vector<std::string> changed = {};  // files that may change; all others must not
        std::string machine = "";               // instead of the test's own profile
    };
    const auto fifo = [](const char* name) { return [=](const ScratchDir& d) { mkfifo(d.file(name).c_str(), 0644); }; };
    const auto read_only = [](std::string name, std::string bytes) {
        // Captured by value because the lambda is stored in a Case and called long after the
        // parameters name and bytes are gone.
        return [=](const ScratchDir& d) {
            write_file(d.file(name), bytes);
            // The mode is set after the write, since an ordinary user could no longer open the
            // file for writing afterwards.
            chmod(d.file(name).c_str(), 0444);
        };
    };
    const auto kernel_as = [&](std::string name) {
        return [=](const ScratchDir& d) { write_file(d.file(name), image); };
    };
    const std::string not_updated = "PMCONF: can't access PMCORE file: PMCORE.EXE\n";
    const std::vector<Case> cases = {
        {"read-only kernel, -f", read_only("PMCORE.EXE", image), {"-f1/1/1/0/0"}, not_updated, 1},
        {"read-only kernel, configure", read_only("PMCORE.EXE", image), {}, not_updated, 1},
        {"read-only kernel, -g", read_only("PMCORE.EXE", image), {"-g"}, not_updated, 1},
        {"FIFO as kernel", fifo("K.EXE"), {"-kK.EXE", "-g"}, "PMCONF: PMCORE file is not a regular file: K.EXE\n", 1},
        {"device as kernel, -f",
         nullptr,
         {"-k/dev/null", "-f1/1/1/0/0"},
         "PMCONF: PMCORE file is not a regular file: /dev/null\n",
         1},
        {"kernel named as the checkpoint, -f",
         kernel_as("__CFGCK.DAT"),
         {"-k__CFGCK.DAT", "-f1/1/1/0/0"},
         "PMCONF: __CFGCK.DAT is pmconf's checkpoint file, not a PMCORE file\n",
         1},
        {"kernel named as the checkpoint in other case, configure",
         kernel_as("__cfgck.dat"),
         {"-k", "__cfgck.dat"},
         "PMCONF: __cfgck.dat is pmconf's checkpoint file, not a PMCORE file\n",
         1},
        {"kernel linked to the checkpoint",
         [](const ScratchDir& d) { link(d.file("PMCORE.EXE").c_str(), d.file("__CFGCK.DAT").c_str()); },
         {"-f1/1/1/0/0"},
         "PMCONF: PMCORE.EXE is pmconf's checkpoint file, not a PMCORE file\n",
         1},
        {"kernel named as the copy file, configure",
         kernel_as(copy),
         {"-k" + copy},
         "PMCONF: " + copy + " is this machine's database copy file, not a PMCORE file\n",
         1},
        {"read-only copy file, configure: the table is written, the checkpoint kept",
         read_only(copy, "old record\r\n"),
         {},
         "PMCONF: " + copy + " is read-only\ncan't open .db file\n",
         1,
         {"PMCORE.EXE", "__CFGCK.DAT"}},
        {"FIFO as copy file, -a",
         fifo("PMCONF.DB"),
         {"-a"},
         "PMCONF: PMCONF.DB is not a regular file\ncan't open .db file\n",
         1,
         {"__CFGCK.DAT"}},
        {"device as copy file, -a",
         [](const ScratchDir& d) { symlink("/dev/null", d.file("NOTE.DB").c_str()); },
         {"-a", "-dNOTE"},
         "PMCONF: NOTE.DB is not a regular file\ncan't open .db file\n",
         1,
         {"__CFGCK.DAT"}},
        {"FIFO as machine profile", fifo("fifo.toml"), {"-g"}, "", 4, {}, "fifo.toml"},
        {"FIFO as ROM image",
         [](const ScratchDir& d) {
             mkfifo(d.file("rom.fifo").c_str(), 0644);
             // The profile itself is an ordinary file here; only the image it names is a FIFO. The
             // case before has the profile as the FIFO.
             write_file(d.file("fifo.toml"), "[rom]\nimage = \"rom.fifo\"\n");
         },
         {"-g"},
         "",
         4,
         {},
         "fifo.toml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // The owner can still create and replace files in the folder, so a refusal comes from the
        // file's own mode or kind and not from the folder's.
        chmod(dir.path().c_str(), 0755);
        const std::string machine = write_machine(dir, rom);
        // The other cases have PMCORE.EXE in place even when -k names another file, so the
        // comparison below also shows that pmconf did not fall back to it. The names are compared
        // as std::string because comparing two char pointers would compare addresses.
        if (c.name != std::string("kernel named as the checkpoint, -f")) write_file(dir.file("PMCORE.EXE"), image);
        if (c.setup) c.setup(dir);
        // Taken after the setup, so that the files it made count as there before the run.
        const auto before = contents_of(dir);
        Result r = run_pmconf(dir, c.machine.empty() ? machine : dir.file(c.machine), c.args, " note\n" + keys);
        EXPECT_EQ(r.status, c.status) << r.output;
        // An assertion, because with a shorter output the subtraction in the next line would wrap
        // around and substr would throw.
        ASSERT_GE(r.output.size(), c.output_tail.size()) << r.output;
        EXPECT_EQ(r.output.substr(r.output.size() - c.output_tail.size()), c.output_tail) << r.output;
        const auto after = contents_of(dir);
        // First direction: each file that was there must still be there with the same bytes,
        // unless the case lists it as free to change.
        for (const auto& [name, bytes] : before) {
            if (std::find(c.changed.begin(), c.changed.end(), name) != c.changed.end()) continue;
            // Must stop the test here, as at() throws for a missing name.
            ASSERT_TRUE(after.count(name)) << name << " is gone";
            EXPECT_EQ(after.at(name), bytes) << name << " changed";
        }
        // Second direction: a file that is new must be one the case allows, such as the
        // checkpoint.
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(before.count(name) || std::find(c.changed.begin(), c.changed.end(), name) != c.changed.end())
                << name << " was created";
        // Only the read-only copy file case lists two files, so the size picks it out. A further
        // case with two names would come under these checks too.
        if (c.changed.size() == 2) {
            // The second slot begins at 300 bytes of filler + 16 for the marker and slot count +
            // 16 for the first slot = 332. Bytes 7 to 10 of a slot hold the checksum, and only
            // those are compared, so the entry's other fields may be anything.
            EXPECT_EQ(after.at("PMCORE.EXE").substr(300 + 16 + 16, 16).substr(7, 4),
                      slot_bytes(0, 0, 0, sum).substr(7, 4))
                << "the table is written before the copy file";
            EXPECT_EQ(after.count("__CFGCK.DAT"), 1u) << "the checkpoint is kept for a rerun";
        }
    }
}

// A second run writes its entry while the first is in its dialogue; the first
// then writes back what the file holds at that moment, with its own entry in the
// next free slot.
TEST(UserFiles, TwoRunsAtOnceOnOneKernelFileBothLand)
{
    // The two runs share nothing but the kernel file. With a folder each, neither meets the
    // other's checkpoint or copy file.
    ScratchDir shared, first_dir, second_dir;
    const std::string kernel_path = shared.file("PMCORE.EXE");
    // Four free slots of 16 zero bytes, so both entries fit and two remain to show that nothing
    // else is touched.
    const std::string before = kernel_image(500, 4, std::string(4 * 16, '\0'), 300);
    write_file(kernel_path, before);

    testsupport::SessionOptions options;
    options.args = {"-k", kernel_path};
    options.env = {{"PMCONF_MACHINE", "at386"}};
    options.working_directory = first_dir.path().string();
    options.raw_cp852 = false;
    testsupport::PtySession first(testsupport::program_path("pmconf"), options);
    ASSERT_TRUE(first.answer("control-C to quit): ", " ")) << first.output();
    // The prompt is awaited but not answered, which holds the first run in its dialogue, with the
    // kernel file already looked at but not yet written.
    ASSERT_TRUE(first.wait_for("A20 enabled, please press the space bar..")) << first.output();

    // Runs to its end before the first run gets another key. This fixes the order: the second
    // run's entry takes the first slot.
    Result second = run_pmconf(second_dir, "at286", {"-k", kernel_path}, keys);
    ASSERT_EQ(second.status, 0) << second.output;

    // The prompt was already seen above, so what remains is to wait until the program really reads
    // from the terminal, then send the key.
    ASSERT_TRUE(first.wait_until_reading()) << first.output();
    first.type(" ");
    for (const char* prompt :
         {"A20 disabled now, please press the space bar..", "Back in real mode, please press the space bar.."})
        ASSERT_TRUE(first.answer(prompt, " ")) << prompt << "\n" << first.output();
    ASSERT_EQ(first.wait_exit(), 0) << first.output();

    const std::string after = read_file(kernel_path);
    ASSERT_EQ(after.size(), before.size());
    // The table starts after 500 bytes of filler, the 14-byte marker and the 2-byte slot count:
    // offset 516. The two entries fill 516 to 547.
    const size_t table = 500 + 14 + 2;
    // This line and the next cover every byte outside the two entries: the filler, marker and
    // count before 516, and the free slots and filler from 548 on.
    EXPECT_EQ(after.substr(0, table), before.substr(0, table));
    EXPECT_EQ(after.substr(table + 2 * 16), before.substr(table + 2 * 16));
    EXPECT_EQ(after.substr(table, 3), std::string("\x02\x02\x02", 3)) << "the second run's at286 entry";
    EXPECT_EQ(after.substr(table + 16, 3), std::string("\x02\x02\x04", 3)) << "the first run's at386 entry";
    // Bytes 7 to 10 are the checksum. Were they equal, the two runs would count as one machine and
    // the test would prove nothing about two entries.
    EXPECT_NE(after.substr(table + 7, 4), after.substr(table + 16 + 7, 4)) << "two machines";
}

// Another program's lock on the kernel file: a short one is waited for, one
// kept past the wait (shortened to 1 s here) leaves the file as it is, said
// so, with status 1.
TEST(UserFiles, WriteBackWaitsForALockOnlyAWhile)
{
    const std::string before = kernel_image(500, 2, std::string(2 * 16, '\0'), 300);
    struct Case {
        const char* name;
        int held_ms;  // -1: for the whole run
        std::string output_tail;
        int status;
    };
    const std::vector<Case> cases = {
        {"released after a moment", 300, "\nPMCONF: PMCORE file PMCORE.EXE updated\n", 0},
        {"kept past the wait", -1,
         "PMCONF: PMCORE file PMCORE.EXE is locked by another program\nPMCONF: PMCORE file PMCORE.EXE was not "
         "updated\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir.file("PMCORE.EXE"), before);
        // flock needs no write access, so a read-only descriptor will do. O_CLOEXEC keeps the
        // started pmconf from inheriting the descriptor, and with it a share in the very lock it
        // is meant to wait for.
        int fd = open(dir.file("PMCORE.EXE").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Taken before the thread and the run start, so pmconf cannot reach the file while it is
        // unlocked.
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        // Captures c and fd by reference, which holds only because the thread is joined before
        // either goes away. For -1 it ends at once and the lock stays with fd.
        std::thread holder([&] {
            if (c.held_ms >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.held_ms));
                flock(fd, LOCK_UN);
            }
        });
        // The wait allowed is 1000 ms: a lock released after 300 ms falls within it, one held for
        // the whole run does not. The entry is given with -f, so the run needs no keys.
        Result r = run_pmconf(dir, "at386", {"-f2/2/2/0/0"}, "", {{"PMCONF_LOCK_WAIT_MS", "1000"}});
        // Joined before the close, or the thread could unlock a descriptor that is closed or
        // already reused. The close then drops the lock that the second case still holds.
        holder.join();
        close(fd);
        ASSERT_GE(r.output.size(), c.output_tail.size());
        EXPECT_EQ(r.output.substr(r.output.size() - c.output_tail.size()), c.output_tail) << r.output;
        EXPECT_EQ(r.status, c.status);
        const std::string after = read_file(dir.file("PMCORE.EXE"));
        ASSERT_EQ(after.size(), before.size());
        // Both sides are booleans: status 0 requires a changed file, any other status an unchanged
        // one.
        EXPECT_EQ(after == before, c.status != 0) << "written exactly when it says updated";
    }
}

// The kernel file changes while the first run is in its dialogue: the
// write-back goes by what the file holds when it writes.
TEST(UserFiles, WriteBackGoesByTheFileAsItIsThen)
{
    // An entry of some other machine, used to occupy slots that pmconf must neither take nor
    // overwrite.
    const std::string other = slot_bytes(1, 1, 1, 0x12345678);
    const std::string before = kernel_image(500, 2, std::string(2 * 16, '\0'), 300);
    // The marker sits at 900 instead of 500 and the first of three slots is taken. A run that kept
    // the offset or the free slot it found at the start would write to the wrong place.
    const std::string moved = kernel_image(900, 3, other + std::string(2 * 16, '\0'), 10);
    struct Case {
        const char* name;
        std::string during;  // the file's bytes from the first prompt on
        std::string output_tail;
        int status;
        // For the moved table the second slot is at 900 + 14 + 2 + 16 = 932. Zero can serve as
        // "nothing written" because a slot always follows the marker and count.
        size_t slot_at;                                         // where the entry lands; 0: the file stays as put
        bool read_only = false;                                 // its permission bits cleared then too
        enum { rewritten, replaced, removed } how = rewritten;  // in place, by a rename over it, or gone
    };
    const std::vector<Case> cases = {
        {"cut to 0 bytes", "",
         "PMCONF: cannot find machine database in PMCORE\nPMCONF: PMCORE file PMCORE.EXE was not updated\n", 1, 0},
        {"table full of other machines", kernel_image(500, 2, other + other, 300),
         "PMCONF: no free entries in database\nPMCONF: PMCORE file PMCORE.EXE was not updated\n", 1, 0},
        {"made read-only", before,
         "PMCONF: can't access PMCORE file: PMCORE.EXE\nPMCONF: PMCORE file PMCORE.EXE was not updated\n", 1, 0, true},
        {"marker moved, another machine in the first slot", moved,
         "this machine's information in later versions of PMCORE.\n", 0, 900 + 14 + 2 + 16},
        {"replaced by another file", moved, "this machine's information in later versions of PMCORE.\n", 0,
         900 + 14 + 2 + 16, false, Case::replaced},
        {"removed", "", "PMCONF: cannot find PMCORE file: PMCORE.EXE\nPMCONF: PMCORE file PMCORE.EXE was not updated\n",
         1, 0, false, Case::removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir.file("PMCORE.EXE"), before);
        testsupport::SessionOptions options;
        options.env = {{"PMCONF_MACHINE", "at386"}};
        options.working_directory = dir.path().string();
        options.raw_cp852 = false;
        testsupport::PtySession run(testsupport::program_path("pmconf"), options);
        for (const char* prompt :
             {"control-C to quit): ", "A20 enabled, please press the space bar..",
              "A20 disabled now, please press the space bar..", "Back in real mode, please press the space bar.."}) {
            ASSERT_TRUE(run.wait_for(prompt)) << prompt << "\n" << run.output();
            // The change is made once this prompt is on screen and before its key is sent, so the
            // program has read the old file and cannot yet have reached the write-back.
            if (std::string(prompt) == "A20 enabled, please press the space bar..") {
                if (c.how == Case::removed) {
                    std::filesystem::remove(dir.file("PMCORE.EXE"));
                } else if (c.how == Case::replaced) {
                    write_file(dir.file("NEW.EXE"), c.during);
                    // The rename puts a different file under the same name. A descriptor opened
                    // earlier would still lead to the old one, so the entry shows up here only if
                    // pmconf goes by the name again.
                    std::filesystem::rename(dir.file("NEW.EXE"), dir.file("PMCORE.EXE"));
                } else {
                    write_file(dir.file("PMCORE.EXE"), c.during);
                }
                // Comes after the write, which the cleared permission bits would otherwise
                // prevent.
                if (c.read_only) chmod(dir.file("PMCORE.EXE").c_str(), 0444);
            }
            ASSERT_TRUE(run.wait_until_reading()) << prompt << "\n" << run.output();
            run.type(" ");
        }
        EXPECT_EQ(run.wait_exit(), c.status) << run.output();
        // The terminal turns each newline into a carriage return and newline, while the expected
        // tails have plain newlines.
        std::string out;
        for (char ch : run.output())
            if (ch != '\r') out += ch;
        ASSERT_GE(out.size(), c.output_tail.size());
        EXPECT_EQ(out.substr(out.size() - c.output_tail.size()), c.output_tail) << out;
        EXPECT_EQ(std::filesystem::exists(dir.file("PMCORE.EXE")), c.how != Case::removed) << "no file made";
        // For the removed file this comparison rests on read_file giving an empty string, equal to
        // the empty bytes of that case.
        const std::string after = read_file(dir.file("PMCORE.EXE"));
        if (c.slot_at == 0) {
            EXPECT_EQ(after, c.during) << "nothing may be written";
            EXPECT_TRUE(std::filesystem::exists(dir.file("__CFGCK.DAT"))) << "the checkpoint is kept for a rerun";
        } else {
            // Starts from the bytes put there in mid-run, not from those at the start, and sets
            // only what the entry may change. With the slot at 932 that is bytes 932 to 934 and
            // the checksum at 939 to 942; a change anywhere else fails the comparison.
            std::string expected = c.during;
            expected.replace(c.slot_at, 3, "\x02\x02\x04");
            // The checksum is copied from the result, as the test does not work it out itself.
            // That makes the comparison blind to it, so the last check at least demands that it is
            // not zero.
            expected.replace(c.slot_at + 7, 4, after.substr(c.slot_at + 7, 4));
            EXPECT_EQ(after, expected);
            EXPECT_NE(after.substr(c.slot_at + 7, 4), std::string(4, '\0'));
        }
    }
}

// A known machine's run leaves no verdict checkpoint: a rerun after a stop
// between the table write and the copy file finds the machine in the table and
// completes the copy record, once.
// A copy record is completed only by a run that resumes at its own verdict's
// record (left by a run that stopped before its last steps, or kept with -c),
// and only when the copy file does not hold it yet. A machine found in the table
// gets no copy file, whatever checkpoint is there.
TEST(UserFiles, OnlyAResumedVerdictCompletesTheCopyRecordAndOnlyOnce)
{
    const std::string fresh_kernel = kernel_image(200, 3, std::string(3 * 16, '\0'), 100);
    const std::string already = "PMCONF: machine already in PMCORE's database\n";
    const std::string updated = "PMCONF: PMCORE file PMCORE.EXE updated\n";
    const auto copy_files = [](const ScratchDir& dir) {
        std::vector<std::string> names;
        // The extension is matched in upper case as pmconf writes it, although its messages say
        // ".db".
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".DB") names.push_back(e.path().filename().string());
        return names;
    };
    // ends_with points at the local strings above, and the loop also uses it to tell a resumed
    // verdict from a machine found in the table.
    const struct {
        const char* name;
        const char* machine;
        // After the configuring run (with -c when keep is set): remove the copy
        // file, then leave another machine's checkpoint or run once more with -c.
        bool keep, remove_copy;
        const char* then;  // "", "another machine", "again with -c"
        const std::string* ends_with;
        int records;  // in the copy file at the end
    } cases[] = {
        {"another machine's checkpoint, the copy removed", "ps2-386", false, true, "another machine", &already, 0},
        {"the record of a run that found the machine, the copy removed", "ps2-386", false, true, "again with -c",
         &already, 0},
        {"a known machine's verdict kept, the copy removed", "ps2-386", true, true, "", &updated, 1},
        {"a known machine's verdict kept, the copy there", "ps2-386", true, false, "", &updated, 1},
        {"an analysed verdict kept, the copy there", "at286", true, false, "", &updated, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir.file("PMCORE.EXE"), fresh_kernel);
        std::vector<std::string> first_args;
        if (c.keep) first_args.push_back("-c");
        // Configures the machine into the empty table and writes its copy file. With -c the
        // checkpoint stays behind for the final run to resume from.
        ASSERT_EQ(run_pmconf(dir, c.machine, first_args, keys).status, 0);
        const std::vector<std::string> copies = copy_files(dir);
        ASSERT_EQ(copies.size(), 1u);
        const std::string copy = copies[0];
        // The copy record and the kernel file as the first run left them are the reference for
        // everything after.
        const std::string record = read_file(dir.file(copy));
        const std::string kernel = read_file(dir.file("PMCORE.EXE"));
        if (c.remove_copy) std::filesystem::remove(dir.file(copy));
        if (std::string(c.then) == "another machine") {
            // Made in a folder of its own, so that only the other machine's checkpoint reaches
            // this one and no copy file or table entry comes with it.
            ScratchDir other;
            ASSERT_EQ(run_pmconf(other, "at386", {"-a", "-x", "-c"}, keys).status, 0);
            // copy_file throws if the target exists. It does not here, because this case runs
            // without -c and so leaves no checkpoint of its own.
            std::filesystem::copy_file(other.file("__CFGCK.DAT"), dir.file("__CFGCK.DAT"));
        } else if (std::string(c.then) == "again with -c") {
            // This run finds the machine in the table and keeps a checkpoint saying so. It must
            // not bring back the removed copy file, which the empty listing at the end would
            // reveal.
            ASSERT_EQ(run_pmconf(dir, c.machine, {"-c"}, keys).status, 0);
        }
        // Every case must enter the final run with some checkpoint present; otherwise it would not
        // show which checkpoints are resumed.
        ASSERT_TRUE(std::filesystem::exists(dir.file("__CFGCK.DAT")));

        Result r = run_pmconf(dir, c.machine, {}, keys);
        EXPECT_EQ(r.status, 0);
        const std::string& end = *c.ends_with;
        const bool note = end == updated;
        // Cuts the three characters ".DB" off the file name and expects ".db" in the message:
        // "12ab0.DB" is reported as "12ab0.db".
        const std::string tail = note ? end + "\n        The file " + copy.substr(0, copy.size() - 3) +
                                            ".db contains a copy of this machine's\n"
                                      : end;
        // Searched for anywhere, since the note about the copy file goes on after this part. The
        // other message must be the very end of the output, which is checked next.
        EXPECT_NE(r.output.find(tail), std::string::npos) << r.output;
        if (!note) {
            EXPECT_EQ(r.output.substr(r.output.size() - end.size()), end) << r.output;
        }
        // Holds for the resumed runs too: they report the file as updated, yet the entry is
        // already there and must not be added a second time.
        EXPECT_TRUE(read_file(dir.file("PMCORE.EXE")) == kernel) << "the kernel file changed";
        if (c.records == 0) {
            EXPECT_TRUE(copy_files(dir).empty());
        } else {
            // Equality with the first record covers both halves of the rule: a removed record is
            // written again in full, and one still there is not appended twice.
            EXPECT_EQ(read_file(dir.file(copy)), record);
        }
        // The final run has no -c, so whichever checkpoint it met must be gone when it ends well.
        EXPECT_FALSE(std::filesystem::exists(dir.file("__CFGCK.DAT")));
    }
}

}  // namespace

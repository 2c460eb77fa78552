// End-to-end dialogues of the built pmconf in the analyse-only and configure modes
// on simulated machines, keys fed on standard input: the exact output bytes, the
// kernel file, the copy file and the checkpoint file afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/expected_texts.h"
#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"

namespace {

using namespace pmconf_test;

const std::string keys(60, ' ');  // more than any analysis asks for

// The dialogue at the comment prompt, with the typed text echoed. The tests put a space before the
// comment in their keys; it is used up earlier and so is not part of `typed`.
std::string comment_prompt(const std::string& typed)
{
    return " \r\nPlease enter comment for database file:\r\n" + typed + "\r \r\n";
}

const std::string a20_found = "A20 enabled" + space_bar + "A20 disabled now" + space_bar;
// One trip into protected mode and back as verbose mode reports it. The 80286 trace holds it once
// for each shutdown code tried, the 386 trace once in all.
const std::string switch_286 = "  [about to enter protected mode]\r\n  [back in real mode now]\r\nBack in real mode" +
                               space_bar;

// The default AT in verbose mode: codes 9 and A work, both are checked and timed.
const std::string at286_trace = a20_found +
                                "  [about to analyze shut method]\r\n"
                                "  [attempt code 9 switch]\r\n" +
                                switch_286 + "  [attempt code A switch]\r\n" + switch_286 +
                                "Press and HOLD DOWN the space bar..  ...proceeding\r\n"
                                "You may release space bar\r\n"
                                "Back in real mode" +
                                space_bar +
                                "  [about to check safety]\r\n"
                                "  [Check safety across switch to real mode]\r\n"
                                "  [Checking code 9 safety]\r\n"
                                "  [check disable 8259]\r\n" +
                                space_bar_now + "  [check save 8259]\r\n" + space_bar_now +
                                "  [check save NPX]\r\n"
                                "  [Checking code A safety]\r\n"
                                "  [check disable 8259]\r\n" +
                                space_bar_now + "  [check save 8259]\r\n" + space_bar_now +
                                "  [check save NPX]\r\n"
                                "  [about to time switch]\r\n"
                                "  [timing protected/real switch]\r\n"
                                "  [timing code 9]\r\n" +
                                timing_dots + "  [timing code A]\r\n" + timing_dots;

// `methods` packs three two-digit hexadecimal numbers: enable A20, disable A20, shutdown. "020304"
// would print 02, 03 and 04 on the three lines. The checksum is always eight upper-case digits
// here, unlike in the file names built from it.
std::string settings(const std::string& methods, uint32_t sum, const std::string& other = "0000")
{
    char line[64];
    std::snprintf(line, sizeof line, "\tBIOS checksum:    %08X\n", sum);
    return "\n\tEnable A20 method:      " + methods.substr(0, 2) +
           "\n"
           "\tDisable A20 method:     " +
           methods.substr(2, 2) +
           "\n"
           "\tShutdown method:        " +
           methods.substr(4, 2) +
           "\n"
           "\tShutdown flags:       0000\n"
           "\tOther flags:          " +
           other + "\n" + line + "\n";
}

std::string switch_time(long usec)
{
    return "\n  Protected mode switch time: " + std::to_string(usec) +
           " usec\n  (For comparison only.  Your actual switch time may vary.)\n";
}

// The message prints the checksum without padding and the extension in lower case: 00AB12CDh
// appears as ab12cd.db. The file on disk ends in .DB, so copy_file_name builds that name
// separately.
std::string updated(uint32_t sum)
{
    char name[16];
    std::snprintf(name, sizeof name, "%x", sum);
    return std::string("PMCONF: PMCORE file PMCORE.EXE updated\n\n") + "        The file " + name +
           ".db contains a copy of this machine's\n"
           "        information that is stored in PMCORE.EXE.  Please send\n"
           "        this file to Ardenvale International so that we can include\n"
           "        this machine's information in later versions of PMCORE.\n";
}

// The database line, with each number written in hexadecimal with a leading zero and a trailing h.
// For methods "020204" and checksum 00AB12CDh it is "db_entry 002h 002h 004h 00000h 00000h
// 000AB12CDh 000h 00000h 00000h". `other` fills the fifth field; the fields printed as plain zeros
// are the same in every entry these tests expect.
std::string db_entry(const std::string& methods, uint32_t sum, const std::string& other = "0000")
{
    char line[96];
    std::snprintf(line, sizeof line, "db_entry 0%sh 0%sh 0%sh 00000h 0%sh 0%08Xh 000h 00000h 00000h\r\n",
                  methods.substr(0, 2).c_str(), methods.substr(2, 2).c_str(), methods.substr(4, 2).c_str(),
                  other.c_str(), sum);
    return line;
}

// No leading zeros, so a checksum of 00AB12CDh gives ab12cd.DB. The case matters, because files_in
// compares names exactly.
std::string copy_file_name(uint32_t sum)
{
    char name[16];
    std::snprintf(name, sizeof name, "%x.DB", sum);
    return name;
}

// Starts the copy file of a configure run. The files written by analyse-only runs begin directly
// with their comment line.
const std::string header = "Please send this file to Ardenvale International.\r\n\r\n\r\n";

// A set, because the order of a directory listing is unspecified. Comparing the whole set also
// catches files a run should have deleted or never written.
std::set<std::string> files_in(const ScratchDir& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

// The count is a 16-bit little-endian number at offset 32: bytes 03 00 mean 3. The size check only
// records a failure and goes on, so a record too short to hold the count gives 0 instead of a read
// past its end. The casts to unsigned char keep bytes from 80h up from turning negative.
unsigned checkpoint_count(const ScratchDir& dir)
{
    std::string record = read_file(dir.file("__CFGCK.DAT"));
    EXPECT_EQ(record.size(), 201u);
    return record.size() < 34 ? 0
                              : static_cast<unsigned char>(record[32]) | static_cast<unsigned char>(record[33]) << 8;
}

class AnalysisRun : public testing::Test {
protected:
    // The checksum of a catalogue machine, as pmconf reports it (the report
    // itself is checked against a ROM of known checksum in driver_test.cpp).
    uint32_t checksum_of(const std::string& machine)
    {
        // Runs in a folder of its own, so that nothing it leaves behind shows up in the test's
        // folder, whose contents are compared exactly.
        ScratchDir elsewhere;
        Result r = run_pmconf(elsewhere, machine, {"-s"});
        const std::string prefix = banner + "PMCONF: BIOS checksum is ";
        EXPECT_EQ(r.output.substr(0, prefix.size()), prefix);
        // Reads the hexadecimal digits right after the prefix; the conversion stops at the first
        // character that is not a digit of the number.
        return static_cast<uint32_t>(std::stoul(r.output.substr(prefix.size()), nullptr, 16));
    }

    void put_kernel(const std::string& image) { write_file(dir.file("PMCORE.EXE"), image); }
    std::string kernel() { return read_file(dir.file("PMCORE.EXE")); }

    // Two occupied slots of other machines, then free ones.
    std::string sample_kernel()
    {
        // Five slots of 16 bytes: two occupied, then 48 zero bytes for the three free ones. The
        // count passed must agree with the slot bytes, and first_free_slot must follow any change
        // to the sizes here.
        return kernel_image(
            3000, 5, slot_bytes(1, 1, 2, 0x11111111) + slot_bytes(2, 2, 1, 0x22222222) + std::string(48, '\0'), 2000);
    }
    // Offset 3048: the 3000 leading bytes, 16 bytes in front of the table, and the two occupied
    // slots of 16 bytes each.
    static constexpr size_t first_free_slot = 3000 + 14 + 2 + 32;

    ScratchDir dir;
};

TEST_F(AnalysisRun, DefaultAtAnalyseOnly)
{
    const uint32_t sum = checksum_of("at286");
    // The first space answers the keyboard notice, the text up to the line end is the comment, and
    // the remaining spaces answer the prompts of the analysis.
    Result r = run_pmconf(dir, "at286", {"-a", "-v", "-t"}, " my comment\n" + keys);
    // An analyse-only run prints the settings before the switch time; a configure run prints them
    // the other way round.
    EXPECT_EQ(r.output, banner + keyboard_notice + comment_prompt("my comment") + at286_trace +
                            settings("020202", sum) + switch_time(250));
    EXPECT_EQ(r.status, 0);
    // The comment keeps the carriage return of the Enter key, and the line's own CR LF follows it,
    // hence two carriage returns.
    EXPECT_EQ(read_file(dir.file("PMCONF.DB")), "; my comment\r\r\n" + db_entry("020202", sum));
    EXPECT_EQ(files_in(dir), std::set<std::string>{"PMCONF.DB"}) << "the checkpoint file is deleted";
}

TEST_F(AnalysisRun, DefaultAtConfigure)
{
    const uint32_t sum = checksum_of("at286");
    const std::string before = sample_kernel();
    put_kernel(before);
    // No comment is asked for in this mode, so the keys are spaces alone and the trace follows the
    // keyboard notice directly.
    Result r = run_pmconf(dir, "at286", {"-v", "-t"}, keys);
    EXPECT_EQ(r.output,
              banner + keyboard_notice + at286_trace + switch_time(250) + settings("020202", sum) + updated(sum));
    EXPECT_EQ(r.status, 0);

    // The expected file is the old one with 16 bytes exchanged, so a changed byte or a changed
    // length anywhere else fails the comparison too.
    std::string expected = before;
    expected.replace(first_free_slot, 16, slot_bytes(2, 2, 2, sum));
    EXPECT_EQ(kernel(), expected) << "only the first free slot changes";
    // With no typed comment, the comment line carries the BIOS's version text.
    EXPECT_EQ(read_file(dir.file(copy_file_name(sum))),
              header + "; Simulated AT BIOS Version 3.10\r\n" + db_entry("020202", sum));
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"PMCORE.EXE", copy_file_name(sum)}));

    // The machine is in the database now: the next run says so and writes nothing.
    Result again = run_pmconf(dir, "at286", {"-v", "-t"}, keys);
    EXPECT_EQ(again.output, banner + "PMCONF: machine already in PMCORE's database\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(kernel(), expected);
    EXPECT_EQ(read_file(dir.file(copy_file_name(sum))),
              header + "; Simulated AT BIOS Version 3.10\r\n" + db_entry("020202", sum));
}

TEST_F(AnalysisRun, At386WithoutTimingChoosesThe386Switch)
{
    const uint32_t sum = checksum_of("at386");
    put_kernel(sample_kernel());
    Result r = run_pmconf(dir, "at386", {"-v"}, keys);
    // Without -t the "about to time" line still appears, but no timing lines and no switch time
    // follow it. Shutdown method 04 is the 386 switch, the only one tried here.
    EXPECT_EQ(r.output, banner + keyboard_notice + a20_found +
                            "  [about to analyze shut method]\r\n"
                            "  [attempt 386 switch]\r\n" +
                            switch_286 +
                            "  [about to check safety]\r\n"
                            "  [Check safety across switch to real mode]\r\n"
                            "  [about to time switch]\r\n" +
                            settings("020204", sum) + updated(sum));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kernel().substr(first_free_slot, 16), slot_bytes(2, 2, 4, sum));
    EXPECT_EQ(read_file(dir.file(copy_file_name(sum))),
              header + "; Simulated 386 BIOS Version 4.01\r\n" + db_entry("020204", sum));
}

TEST_F(AnalysisRun, KnownMachinesNeedNoSwitch)
{
    struct Case {
        const char* machine;
        std::string methods, other, bios;
    };
    // An empty `bios` marks a machine whose comment text is not compared; for it the test checks
    // only the start of the copy file and its final database line.
    const std::vector<Case> cases = {
        {"ps2-386", "030304", "0000", "Simulated PS/2 386 BIOS Version 1.0"},
        {"vectra-a", "020203", "0008", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const uint32_t sum = checksum_of(c.machine);
        // A new folder for each machine, so that each one meets a kernel file whose third slot is
        // still free.
        ScratchDir here;
        write_file(here.file("PMCORE.EXE"), sample_kernel());
        Result r = run_pmconf(here, c.machine, {"-v"}, keys);
        // No keyboard notice and no A20 or switch prompts: the settings follow at once from
        // recognising the machine.
        EXPECT_EQ(r.output,
                  banner + "  Known machine (VECTRA, PS/2)\r\n" + settings(c.methods, sum, c.other) + updated(sum));
        EXPECT_EQ(r.status, 0);
        std::string slot = read_file(here.file("PMCORE.EXE")).substr(first_free_slot, 16);
        // Compares just the three method bytes at the start of the slot. The checksum given to
        // slot_bytes is 0 because that part is cut off again; "030304" becomes the bytes 3, 3 and
        // 4.
        EXPECT_EQ(slot.substr(0, 3), slot_bytes(std::stoi(c.methods.substr(0, 2), nullptr, 16),
                                                std::stoi(c.methods.substr(2, 2), nullptr, 16),
                                                std::stoi(c.methods.substr(4, 2), nullptr, 16), 0)
                                         .substr(0, 3));
        std::string copy = read_file(here.file(copy_file_name(sum)));
        EXPECT_EQ(copy.substr(0, header.size() + 2), header + "; ");
        if (!c.bios.empty()) {
            EXPECT_EQ(copy, header + "; " + c.bios + "\r\n" + db_entry(c.methods, sum, c.other));
        } else {
            // Compares the tail of the file with the database line, whatever text stands in the
            // comment before it.
            EXPECT_EQ(copy.substr(copy.size() - db_entry(c.methods, sum, c.other).size()),
                      db_entry(c.methods, sum, c.other));
        }
    }
}

TEST_F(AnalysisRun, VcpiServerNeedsNothing)
{
    // Analyse only: the copy file gets the note and the driver's own (zero) entry.
    Result a = run_pmconf(dir, "emm-vcpi", {"-a"}, keys);
    EXPECT_EQ(a.output, banner + vcpi_text);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(read_file(dir.file("PMCONF.DB")),
              ";   VCPI present \r\ndb_entry 000h 000h 000h 00000h 00000h 000000000h 000h 00000h 00000h\r\n");

    // Configure: result 2 prints nothing more and changes nothing.
    const std::string before = sample_kernel();
    put_kernel(before);
    Result c = run_pmconf(dir, "emm-vcpi", {}, keys);
    EXPECT_EQ(c.output, banner + vcpi_text);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(kernel(), before);
    // PMCONF.DB is left from the analyse-only run above, which used the same folder; the configure
    // run adds no file of its own.
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"PMCONF.DB", "PMCORE.EXE"}));
}

TEST_F(AnalysisRun, MachineAlreadyInTheDatabase)
{
    const uint32_t sum = checksum_of("at286");
    // A free slot first would hide the entry; here the entry comes first, with a -d
    // name that the analysis clears, so no copy file is written.
    const std::string before = kernel_image(
        100, 3, slot_bytes(1, 1, 2, 0x5) + slot_bytes(4, 4, 1, sum) + std::string(16, '\0'), 100);
    // The matching slot holds methods 4, 4 and 1, not the 2, 2 and 2 that an analysis of this
    // machine finds. The run still reports the machine as known, so the checksum alone decides the
    // match.
    put_kernel(before);
    Result r = run_pmconf(dir, "at286", {"-dNOTE"}, keys);
    EXPECT_EQ(r.output, banner + "PMCONF: machine already in PMCORE's database\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kernel(), before);
    EXPECT_EQ(files_in(dir), std::set<std::string>{"PMCORE.EXE"});
}

TEST_F(AnalysisRun, KeptCheckpointResumesAtTheVerdict)
{
    const uint32_t sum = checksum_of("at286");
    // -c keeps the checkpoint file after a completed analysis; without it the file would be gone
    // and the second run would start afresh.
    Result first = run_pmconf(dir, "at286", {"-a", "-c"}, " first\n" + keys);
    ASSERT_EQ(first.status, 0);
    const unsigned count = checkpoint_count(dir);
    // Makes sure that the restart below comes from a record of several steps and not from the very
    // start of an analysis.
    ASSERT_GT(count, 1u);

    // Although -v is given, none of the trial lines appear: the results come from the record, and
    // a single key prompt is left before the settings.
    Result second = run_pmconf(dir, "at286", {"-a", "-v"}, keys);
    EXPECT_EQ(second.output, banner + "Restarting after checkpoint " + std::to_string(count) + " \r\n" + space_bar_now +
                                 settings("020202", sum));
    EXPECT_EQ(second.status, 0);
    // The comment typed in the first run is kept by the record.
    const std::string record = "; first\r\r\n" + db_entry("020202", sum);
    // Both runs write the same entry and the second appends to the file, so the entry stands there
    // twice.
    EXPECT_EQ(read_file(dir.file("PMCONF.DB")), record + record);
    // The second run had no -c, so it deleted the checkpoint that the first had kept.
    EXPECT_EQ(files_in(dir), std::set<std::string>{"PMCONF.DB"});
}

TEST_F(AnalysisRun, CheckpointFromAnotherMachineIsNotResumed)
{
    // -x leaves out the comment prompt and the copy file, so the kept checkpoint is all that this
    // run passes on to the next.
    Result first = run_pmconf(dir, "at286", {"-a", "-x", "-c"}, keys);
    ASSERT_EQ(first.status, 0);
    ASSERT_TRUE(std::filesystem::exists(dir.file("__CFGCK.DAT")));

    const uint32_t sum = checksum_of("at386");
    Result other = run_pmconf(dir, "at386", {"-a", "-x", "-v"}, keys);
    // The complete dialogue from the keyboard notice on, with no restart line, shows that nothing
    // was taken over from the 80286's record.
    EXPECT_EQ(other.output, banner + keyboard_notice + a20_found +
                                "  [about to analyze shut method]\r\n"
                                "  [attempt 386 switch]\r\n" +
                                switch_286 +
                                "  [about to check safety]\r\n"
                                "  [Check safety across switch to real mode]\r\n"
                                "  [about to time switch]\r\n" +
                                settings("020204", sum));
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(files_in(dir), std::set<std::string>{}) << "-x: no copy file; the checkpoint is deleted";
}

// The 80286 whose BIOS honours no shutdown code hangs in each of codes 9, A and
// 9P; after the third hang its record holds all three as failed. A record
// changed so that no run on this machine can have written it stops the rerun
// before anything is written; the record as it was goes on to its verdict.
TEST_F(AnalysisRun, AKeptRecordThisMachineCannotHaveWrittenIsRefused)
{
    const std::string before = sample_kernel();
    put_kernel(before);
    // Status 3 is a run that ended in a hang. Each run continues from the checkpoint of the one
    // before, so it takes three runs to get through the three codes.
    for (int hang = 0; hang < 3; ++hang) ASSERT_EQ(run_pmconf(dir, "at286-cold", {}, keys).status, 3);
    const std::string record = read_file(dir.file("__CFGCK.DAT"));
    ASSERT_EQ(record.size(), 201u);
    // Bytes 36 to 38 hold the results of the three codes, with zero for failed. The cases below
    // rely on this layout, so it is checked before any byte is changed.
    ASSERT_EQ(record.substr(36, 3), std::string(3, '\0')) << "codes 9, A and 9P failed";

    const std::string refused =
        "Error reading checkpoint file\r\nDelete __CFGCK.DAT and __CFGCK.NEW to start the analysis afresh\r\n";
    std::string switch_386_worked = record;
    switch_386_worked[40] = 0x01;  // trial_386: an 80286 never tries the 386 switch
    // The first two cases differ from the accepted record by one byte each, one changed inside it
    // and one added to its 201. That ties the refusal to that byte and not to the rest of the
    // record.
    const struct {
        const char* name;
        std::string kept;
        int status;
        std::string output_end;
    } cases[] = {
        {"the 386 switch worked", switch_386_worked, 1, refused},
        {"a byte behind the record", record + '\0', 1, refused},
        {"the record as written", record, 0, "\nPMCONF is unable to make a conclusive analysis of this machine\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its record anew, so what an earlier case did to the file does not
        // matter.
        write_file(dir.file("__CFGCK.DAT"), c.kept);
        // With -c the checkpoint also outlives the run that reaches its verdict, so the same two
        // files are expected in all three cases.
        Result r = run_pmconf(dir, "at286-cold", {"-c"}, keys);
        EXPECT_EQ(r.status, c.status);
        // Stops the test when the output is too short, since the subtraction on the next line
        // would then wrap round to a huge offset.
        ASSERT_GE(r.output.size(), c.output_end.size());
        EXPECT_EQ(r.output.substr(r.output.size() - c.output_end.size()), c.output_end) << r.output;
        // Compared inside EXPECT_TRUE so that a failure prints the message and not the binary
        // contents of both files.
        EXPECT_TRUE(kernel() == before) << "the kernel file changed";
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"PMCORE.EXE", "__CFGCK.DAT"}));
        if (c.status != 0) {
            EXPECT_EQ(read_file(dir.file("__CFGCK.DAT")), c.kept) << "left for the user";
        }
    }
}

TEST_F(AnalysisRun, AnalyseOnlyCopyFileNames)
{
    // -x: no comment asked, no file; -x with -d: the named file; an empty comment
    // keeps the carriage return of the Enter key.
    Result x = run_pmconf(dir, "at386", {"-a", "-x"}, keys);
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(x.output.find("Please enter comment"), std::string::npos);
    EXPECT_EQ(files_in(dir), std::set<std::string>{});

    const uint32_t sum = checksum_of("at386");
    // The quotes around the name are dropped, the name is put in upper case and .DB is added,
    // giving FOO.DB. Of the keys, the space answers the keyboard notice and the line end enters an
    // empty comment.
    Result named = run_pmconf(dir, "at386", {"-a", "-x", "-d", "\"foo\""}, " \n" + keys);
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.output.find(comment_prompt("")), std::string::npos);
    EXPECT_EQ(read_file(dir.file("FOO.DB")), "; \r\r\n" + db_entry("020204", sum));
    EXPECT_EQ(files_in(dir), std::set<std::string>{"FOO.DB"});
}

TEST_F(AnalysisRun, InconclusiveAnalysis)
{
    const std::string before = sample_kernel();
    put_kernel(before);
    Result r = run_pmconf(dir, "no-a20", {}, keys);
    // The run stops at the A20 search, so no switch is tried. Finding no answer still counts as a
    // normal end: status 0, the checkpoint deleted and the kernel file left alone.
    EXPECT_EQ(r.output, banner + keyboard_notice + "Cannot find method to enable A20\r\n" +
                            "\nPMCONF is unable to make a conclusive analysis of this machine\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kernel(), before);
    EXPECT_EQ(files_in(dir), std::set<std::string>{"PMCORE.EXE"});
}

TEST_F(AnalysisRun, AnalysisThatStopsTheProgram)
{
    const std::string before = sample_kernel();
    put_kernel(before);
    // The A20 trials come before the processor is ruled out, so their two prompts appear first.
    // Unlike an inconclusive analysis, this ends with status 1.
    Result r = run_pmconf(dir, "pc8086", {}, keys);
    EXPECT_EQ(r.output, banner + keyboard_notice + a20_found +
                            " \r\nPMCONF: protected mode not possible on 8086/8088 machines\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kernel(), before);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"PMCORE.EXE", "__CFGCK.DAT"})) << "the checkpoint stays";
}

TEST_F(AnalysisRun, EndOfTheKeysEndsAsCtrlCWouldAndTheNextRunContinues)
{
    // The keys end at the first A20 prompt: DOS's "^C", status 130, the kernel
    // file untouched, the checkpoint of that trial kept, no copy file.
    const std::string before = sample_kernel();
    put_kernel(before);
    // The single space answers the keyboard notice, so the A20 prompt is the first to find no key.
    Result r = run_pmconf(dir, "at286", {}, " ");
    EXPECT_EQ(r.output, banner + keyboard_notice + "A20 enabled, please press the space bar..^C\r\n");
    // 130 is 128 plus 2, the number of SIGINT: the status a shell reports for a program stopped by
    // Ctrl-C.
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(kernel(), before);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"PMCORE.EXE", "__CFGCK.DAT"}));
    EXPECT_EQ(checkpoint_count(dir), 3u);

    Result again = run_pmconf(dir, "at286", {}, keys);
    // rfind with position 0 can match only at the very start, so this tests that the output begins
    // with the text. The 3 is the count read from the checkpoint above.
    EXPECT_EQ(again.output.rfind(banner + "Restarting after checkpoint 3 \r\n", 0), 0u) << again.output;
    EXPECT_EQ(again.status, 0);
    // The continued run goes through to the end and enters the machine in the kernel file.
    EXPECT_NE(kernel(), before);
}

// Keys that end, or hold a Ctrl-C, at the comment prompt of an analyse-only run:
// a comment typed without its line end is kept (the end of the keys then comes
// at the next key), anything else there breaks the run off. The checkpoint file
// holds the comment the run had when it ended. The DOS build gives the same
// (pmconf/dos/tests/pmconf_dosbox_test.cpp, RedirectedCommentEndsAsOnLinux).
TEST(RedirectedComment, EndsTheSameWhereverTheKeysEnd)
{
    // Written out here because comment_prompt also holds the end of a completed line, which two of
    // the three cases never reach.
    const std::string prompt = " \r\nPlease enter comment for database file:\r\n";
    // The literal is split after \x03 because a, b and c are hexadecimal digits and would be read
    // as part of the escape. The explicit lengths keep the null bytes, at which a plain C string
    // would end. The count leaves out the carriage return: "abc" is stored as 3, the three letters
    // and CR, five bytes in all.
    const struct {
        const char* name;
        std::string keys;
        std::string tail;     // the output from the comment prompt on
        std::string comment;  // the comment line in the checkpoint: count, text, CR
    } cases[] = {
        {"comment without its line end", " abc", prompt + "abc\r \r\nA20 enabled, please press the space bar..^C\r\n",
         std::string("\x03"
                     "abc\r",
                     5)},
        {"keys end at the prompt", " ", prompt + "^C\r\n", std::string("\0\0", 2)},
        {"Ctrl-C inside the comment",
         " ab\x03"
         "cd\r",
         prompt + "ab^C\r\n", std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Result r = run_pmconf(dir, "at386", {"-a", "-dabc"}, c.keys);
        EXPECT_EQ(r.status, 130);
        EXPECT_EQ(r.output, banner + keyboard_notice + c.tail);
        // The run breaks off before any copy file is written, so the file named with -d must not
        // exist.
        EXPECT_EQ(files_in(dir), std::set<std::string>{"__CFGCK.DAT"});
        // The comment line starts at offset 93 of the record; only as many bytes as the case
        // expects are compared.
        EXPECT_EQ(read_file(dir.file("__CFGCK.DAT")).substr(93, c.comment.size()), c.comment);
    }
}

}  // namespace

namespace {

using namespace pmconf_test;

TEST(CopyFileRun, CopyFileThatCannotBeOpenedEndsWithStatus1)
{
    const std::string keys(60, ' ');
    // Analyse only: a directory stands where PMCONF.DB would go.
    {
        ScratchDir dir;
        std::filesystem::create_directory(dir.path() / "PMCONF.DB");
        // The analysis itself completes; the run fails only when it comes to write the entry.
        Result r = run_pmconf(dir, "at386", {"-a"}, " note\n" + keys);
        EXPECT_EQ(r.status, 1);
        const std::string tail = "can't open .db file\n";
        ASSERT_GE(r.output.size(), tail.size());
        EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
        EXPECT_TRUE(std::filesystem::exists(dir.file("__CFGCK.DAT")))
            << "the run ends before the checkpoint is deleted";
    }
    // Configure: the kernel file has been written when the copy file fails.
    {
        ScratchDir dir;
        ScratchDir elsewhere;
        Result s = run_pmconf(elsewhere, "at386", {"-s"});
        // 25 is the length of "PMCONF: BIOS checksum is ", which follows the banner; the
        // checksum's digits start right after it.
        const uint32_t sum = static_cast<uint32_t>(std::stoul(s.output.substr(banner.size() + 25), nullptr, 16));
        char name[16];
        std::snprintf(name, sizeof name, "%x.DB", sum);
        // The directory must bear the exact name the run will use, which is why the checksum is
        // fetched first, in another folder.
        std::filesystem::create_directory(dir.path() / name);
        const std::string before = kernel_image(100, 2, std::string(32, '\0'), 100);
        write_file(dir.file("PMCORE.EXE"), before);
        Result r = run_pmconf(dir, "at386", {}, keys);
        EXPECT_EQ(r.status, 1);
        const std::string tail = "can't open .db file\n";
        ASSERT_GE(r.output.size(), tail.size());
        EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
        // Both slots were free, so the entry goes into the first, 16 bytes behind the 100 leading
        // ones. Finding it there shows that the kernel file is updated before the copy file is
        // opened, and that the failure does not undo it.
        EXPECT_EQ(read_file(dir.file("PMCORE.EXE")).substr(100 + 16, 16), slot_bytes(2, 2, 4, sum));
    }
}

}  // namespace

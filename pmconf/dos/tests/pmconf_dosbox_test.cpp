// PMCONF.EXE on DOSBox's 80386: the help and the exit statuses of the modes that
// do not analyse, on real kernel files; the checksum and the BIOS text against
// the same computation over DOSBox's ROM bytes; complete analyses with their
// kernel slot, copy file and checkpoint file, compared with the simulated PC;
// the checkpoint's replace, its recovery from the second file and its validation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/state.h"
#include "dos/tests/pmconf_fixtures.h"
#include "dos/tests/rom_reference.h"
#include "tests/expected_texts.h"
#include "tests/support/dosbox_session.h"

namespace {

namespace fs = std::filesystem;
using dostest::comparable;
using dostest::DosboxSession;
using dostest::filler_after;
using dostest::filler_before;
using dostest::free_slot;
using dostest::hex;
using dostest::kernel;
using dostest::run_on_simulated_pc;
using dostest::slot;
using dostest::slot_in;
using dostest::with_reserved;
using pmconf_test::vcpi_text;

const std::string banner = "PMCONF   Version 2.0  Copyright (C) Ardenvale International\r\n";

const std::string help =
    "Syntax: PMCONF [options]\r\n"
    "     -h,-?        Show this help screen\r\n"
    "     -k<path>     Name of kernel file\r\n"
    "     -g           Just check the database\r\n"
    "     -a           Analyze only, don't try to configure\r\n"
    "     -v           Verbose mode\r\n"
    "     -d<path>     database name (names .db file) default is PMCONF.DB\r\n"
    "     -x           Don't try to update\r\n"
    "     -t           Report switch time\r\n"
    "     -c           Don't delete checkpoint file\r\n"
    "     -s           Just show the settings for this machine\r\n"
    "     -f<string>   Force characteristic string to PMCORE\r\n"
    "                  (format is  ee/dd/ss/ffff/oooo )\r\n";

// The same behind other bytes than the usual filler.
std::string kernel_behind(const std::string& before, const std::vector<std::string>& slots)
{
    return before + kernel(static_cast<int16_t>(slots.size()), slots).substr(filler_before.size());
}

// n bytes of the marker's own but its 'M' (every skip length of the DOS
// search, a stop at each '!', "B!" pairs that are no marker) and a byte
// foreign to it, in a fixed pseudo-random order; without an 'M' no byte of
// them takes the state machine beyond its second '!'.
std::string marker_bytes_but_m(size_t n)
{
    const std::string alphabet = "!!ACHINE_DB!B!x\x90";
    std::string bytes;
    uint32_t x = 2027;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        bytes += alphabet[(x >> 16) % alphabet.size()];
    }
    return bytes + 'x';
}

// "!!MACHINE_D" n times: the state machine matches the odd ones up to the D and
// breaks the even ones at their first '!', so a marker right behind is taken
// only after an even number of them.
std::string near_misses(int n)
{
    std::string bytes = "MZ";
    for (int i = 0; i < n; ++i) bytes += "!!MACHINE_D";
    return bytes;
}

// The DOS name of the i-th case's kernel file.
std::string kernel_name(size_t i)
{
    std::string name = "K";
    name += std::to_string(i);
    name += ".EXE";
    return name;
}

// DOSBox's ROM as ROMDUMP.EXE reads it, read once for all tests.
class PmconfDos : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (dostest::dosbox_path().empty()) return;
        DosboxSession dos;
        dos.copy_in(dostest::dos_program("ROMDUMP.EXE"), "ROMDUMP.EXE");
        dos.add_command("ROMDUMP.EXE");
        if (dos.run() && dos.result(0).errorlevel == 0) rom_ = dos.read_file("ROM.BIN");
    }

    void SetUp() override
    {
        REQUIRE_DOSBOX();
        ASSERT_EQ(rom_.size(), 0x10000u) << "ROMDUMP.EXE gave no ROM image";
        checksum_ = dostest::reference_checksum(rom_);
    }

    static DosboxSession& with_pmconf(DosboxSession& dos)
    {
        dos.copy_in(dostest::dos_program("PMCONF.EXE"), "PMCONF.EXE");
        return dos;
    }

    static std::string rom_;
    uint32_t checksum_ = 0;
};

std::string PmconfDos::rom_;

TEST_F(PmconfDos, ChecksumWithoutKernelFileMatchesTheRomBytes)
{
    DosboxSession dos;
    with_pmconf(dos);
    size_t show = dos.add_command("PMCONF.EXE -s");
    ASSERT_TRUE(dos.run()) << dos.log();
    EXPECT_EQ(dos.result(show).output, banner + "PMCONF: BIOS checksum is " + hex(checksum_, "%8x") + "\r\n");
    EXPECT_EQ(dos.result(show).errorlevel, 0);
}

TEST_F(PmconfDos, ModesWithoutAnalysisOnKernelFiles)
{
    const std::string mine = slot(2, 2, 4, 0x0006, 0x0008, checksum_);
    const std::string other = slot(1, 1, 1, 0, 0, checksum_ ^ 0x10001u);
    const std::string not_in = "PMCONF: machine not in database (" + hex(checksum_, "%8x") + ")\r\n";
    const std::string settings =
        "\r\n\tEnable A20 method:      02\r\n\tDisable A20 method:     02\r\n\tShutdown method:        04\r\n"
        "\tShutdown flags:       0006\r\n\tOther flags:          0008\r\n\tBIOS checksum:    " +
        hex(checksum_, "%08X") + "\r\n\r\n";
    std::vector<std::string> big(1000, other);
    big.back() = mine;

    struct Case {
        const char* name;
        std::string file;      // kernel file put under the name K<index>.EXE, if not empty
        std::string args;      // "@" stands for the kernel file's name
        std::string expected;  // after the banner
        int errorlevel;
    };
    const std::vector<Case> cases = {
        {"-h gives the help", "", "-h", help, 0},
        {"a plain word gives the help", "", "foo", help, 0},
        {"help before the analysis", "", "-a -h", help, 0},
        {"missing kernel file", "", "-kNONE.EXE -g", "PMCONF: cannot find PMCORE file: NONE.EXE\r\n", 1},
        {"missing path", "", "-kNODIR\\X.EXE -g", "PMCONF: cannot find PMCORE file: NODIR\\X.EXE\r\n", 1},
        {"default name missing", "", "-g", "PMCONF: cannot find PMCORE file: PMCORE.EXE\r\n", 1},
        {"a folder is denied", "", "-kSUBDIR -g", "PMCONF: can't access PMCORE file: SUBDIR\r\n", 1},
        {"no marker", filler_before + filler_after, "-k@ -g", "PMCONF: cannot find machine database in PMCORE\r\n", 1},
        {"marker only after a third !", kernel(1, {mine}, "!!!MACHINE_DB!!"), "-k@ -g",
         "PMCONF: cannot find machine database in PMCORE\r\n", 1},
        // The DOS build reads 16 KB blocks.
        {"marker across two reading blocks", kernel_behind(std::string(16384 - 6, '\x90'), {mine}), "-k@ -g",
         "PMCONF: machine already in PMCORE's database\r\n", 0},
        {"a spoilt marker across the blocks, a real one behind",
         kernel_behind(std::string(16384 - 7, '\x90') + "!!!MACHINE_DB!!" + std::string(20, '\x90'), {mine}), "-k@ -g",
         "PMCONF: machine already in PMCORE's database\r\n", 0},
        {"marker behind 40 KB of its bytes but its M", kernel_behind(marker_bytes_but_m(40000), {mine}), "-k@ -g",
         "PMCONF: machine already in PMCORE's database\r\n", 0},
        {"marker after 2000 near misses", kernel_behind(near_misses(2000), {mine}), "-k@ -g",
         "PMCONF: machine already in PMCORE's database\r\n", 0},
        {"marker after 2001 near misses", kernel_behind(near_misses(2001), {mine}), "-k@ -g",
         "PMCONF: cannot find machine database in PMCORE\r\n", 1},
        {"count 0", kernel(0, {}), "-k@ -g", "PMCONF: couldn't allocate memory\r\n", 1},
        {"count beyond the format", kernel(4096, {mine}), "-k@ -g",
         "PMCONF: machine database in PMCORE has an invalid size (4096)\r\n", 1},
        {"table cut short", kernel(3, {other, mine}).substr(0, filler_before.size() + 16 + 40), "-k@ -g",
         "PMCONF: machine database in PMCORE is cut short\r\n", 1},
        {"full of other machines", kernel(2, {other, other}), "-k@ -g", "PMCONF: no free entries in database\r\n", 1},
        {"full, show mode", kernel(2, {other, other}), "-k@ -s", "PMCONF: no free entries in database\r\n", 1},
        {"check, not in the table", kernel(3, {other, free_slot, mine}), "-k@ -g", not_in, 1},
        {"check, in the table", kernel(3, {other, mine, free_slot}), "-k@ -g",
         "PMCONF: machine already in PMCORE's database\r\n", 0},
        {"check, slot 1000 of a big table", kernel(1000, big), "-k@ -g",
         "PMCONF: machine already in PMCORE's database\r\n", 0},
        {"-3 on an 80386 goes on", kernel(1, {mine}), "-3 -k@ -g", "PMCONF: machine already in PMCORE's database\r\n",
         0},
        {"check wins over show and force", kernel(1, {mine}), "-s -f1/1/1/1/1 -k@ -g",
         "PMCONF: machine already in PMCORE's database\r\n", 0},
        {"show, in the table", kernel(2, {other, mine}), "-k@ -s",
         "Current database entry for this machine:\r\n" + settings, 0},
        {"show, not in the table", kernel(2, {other, free_slot}), "-k@ -s", not_in, 0},
        {"force, invalid string", kernel(1, {free_slot}), "-k@ -f1/2/3/4",
         "  PMCONF: invalid characteristic string\r\n", 1},
    };

    DosboxSession dos;
    with_pmconf(dos);
    mkdir((dos.folder() + "/c/SUBDIR").c_str(), 0755);
    std::vector<size_t> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string args = cases[i].args;
        const std::string name = kernel_name(i);
        if (!cases[i].file.empty()) dos.write_file(name, cases[i].file);
        if (auto at = args.find('@'); at != std::string::npos) args.replace(at, 1, name);
        runs.push_back(dos.add_command("PMCONF.EXE " + args));
    }
    ASSERT_TRUE(dos.run()) << dos.log();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(dos.result(runs[i]).output, banner + cases[i].expected) << cases[i].name;
        EXPECT_EQ(dos.result(runs[i]).errorlevel, cases[i].errorlevel) << cases[i].name;
        if (!cases[i].file.empty()) {
            EXPECT_EQ(dos.read_file(kernel_name(i)), cases[i].file) << cases[i].name << " changed the file";
        }
    }
}

TEST_F(PmconfDos, ForcedStringGoesIntoTheSlotInPlace)
{
    const std::string other = slot(1, 1, 1, 0, 0, checksum_ ^ 1u);
    std::string tail_slot = slot(0, 0, 0, 0, 0, 0);
    tail_slot[11] = '\x11';
    tail_slot[15] = '\x22';
    const std::string before = kernel(3, {other, tail_slot, free_slot});
    DosboxSession dos;
    with_pmconf(dos);
    dos.write_file("F.EXE", before);
    size_t force = dos.add_command("PMCONF.EXE -kF.EXE -f3/3/2/6/8");
    ASSERT_TRUE(dos.run()) << dos.log();
    EXPECT_EQ(dos.result(force).output, banner + "\r\nPMCONF: PMCORE file F.EXE updated\r\n");
    EXPECT_EQ(dos.result(force).errorlevel, 0);

    std::string after = dos.read_file("F.EXE");
    ASSERT_EQ(after.size(), before.size());
    std::string expected_slot = slot(3, 3, 2, 6, 8, checksum_);
    expected_slot.replace(11, 5, tail_slot.substr(11, 5));  // the last five bytes keep what they held
    EXPECT_EQ(slot_in(after, 1), expected_slot);
    std::string expected = before;
    expected.replace(filler_before.size() + 16 + 16, 16, expected_slot);
    EXPECT_EQ(after, expected) << "bytes outside the slot changed";
}

// The table in its own DOS memory block: every count the format allows, with the
// lookup, the free-slot search, the analysis's search for this machine and the
// write-back reaching the last of 4,095 slots; the block goes back to DOS on
// every way out (the free memory after the runs is what it was before them).
TEST_F(PmconfDos, WholeTableOf4095Slots)
{
    const int16_t count = 4095;
    const std::string mine = with_reserved(slot(2, 2, 4, 0x0006, 0x0008, checksum_), count - 1);
    std::vector<std::string> others;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        others.push_back(with_reserved(slot(1, 1, 1, 0, 0, checksum_ ^ 0x10001u), i));
    std::vector<std::string> mine_last = others;
    mine_last.back() = mine;
    std::vector<std::string> free_last = others;
    free_last.back() = with_reserved(free_slot, count - 1);
    const std::string full = kernel(count, others);
    const std::string with_mine = kernel(count, mine_last);
    const std::string with_free = kernel(count, free_last);
    std::vector<std::string> free_first = mine_last;
    free_first.front() = with_reserved(free_slot, 0);
    const std::string behind_free = kernel(count, free_first);
    const std::string found = "PMCONF: machine already in PMCORE's database\r\n";
    const std::string no_free = "PMCONF: no free entries in database\r\n";

    DosboxSession dos;
    with_pmconf(dos);
    dos.write_file("FULL.EXE", full);
    dos.write_file("MINE.EXE", with_mine);
    dos.write_file("FORCE.EXE", with_mine);
    dos.write_file("PMCORE.EXE", with_free);
    dos.write_file("BEHIND.EXE", behind_free);
    size_t free_before = dos.add_command("MEM");
    size_t full_check = dos.add_command("PMCONF.EXE -kFULL.EXE -g");
    size_t full_show = dos.add_command("PMCONF.EXE -kFULL.EXE -s");
    size_t full_configure = dos.add_command("PMCONF.EXE -kFULL.EXE");
    size_t mine_check = dos.add_command("PMCONF.EXE -kMINE.EXE -g");
    size_t mine_show = dos.add_command("PMCONF.EXE -kMINE.EXE -s");
    size_t force = dos.add_command("PMCONF.EXE -kFORCE.EXE -f3/3/2/6/8");
    // The lookup stops at the free first slot; the analysis finds the entry.
    size_t behind_check = dos.add_command("PMCONF.EXE -kBEHIND.EXE -g");
    size_t behind_configure = dos.add_command("PMCONF.EXE -kBEHIND.EXE", std::string(12, ' '));
    // The keys run out at the first prompt: the analysis ends the program.
    size_t cut = dos.add_command("PMCONF.EXE");
    size_t configure = dos.add_command("PMCONF.EXE", std::string(12, ' '));
    size_t check_after = dos.add_command("PMCONF.EXE -g");
    size_t free_after = dos.add_command("MEM");
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    EXPECT_EQ(dos.result(full_check).output, banner + no_free);
    EXPECT_EQ(dos.result(full_check).errorlevel, 1);
    EXPECT_EQ(dos.result(full_show).output, banner + no_free);
    EXPECT_EQ(dos.result(full_configure).output, banner + no_free);
    EXPECT_EQ(dos.result(full_configure).errorlevel, 1);
    EXPECT_EQ(dos.read_file("FULL.EXE"), full);

    EXPECT_EQ(dos.result(mine_check).output, banner + found);
    EXPECT_EQ(dos.result(mine_check).errorlevel, 0);
    EXPECT_EQ(dos.result(mine_show).output, banner +
                                                "Current database entry for this machine:\r\n"
                                                "\r\n\tEnable A20 method:      02\r\n\tDisable A20 method:     02\r\n"
                                                "\tShutdown method:        04\r\n\tShutdown flags:       0006\r\n"
                                                "\tOther flags:          0008\r\n\tBIOS checksum:    " +
                                                hex(checksum_, "%08X") + "\r\n\r\n");
    EXPECT_EQ(dos.read_file("MINE.EXE"), with_mine);

    EXPECT_EQ(dos.result(force).output, banner + "\r\nPMCONF: PMCORE file FORCE.EXE updated\r\n");
    std::string forced = with_mine;
    // A forced string keeps the slot's reserved bytes.
    forced.replace(filler_before.size() + 16 + 16 * (count - 1), 16,
                   with_reserved(slot(3, 3, 2, 6, 8, checksum_), count - 1));
    EXPECT_EQ(dos.read_file("FORCE.EXE"), forced) << "only the last slot may change";

    EXPECT_EQ(dos.result(behind_check).output,
              banner + "PMCONF: machine not in database (" + hex(checksum_, "%8x") + ")\r\n");
    EXPECT_EQ(dos.result(behind_configure).output, banner + found);
    EXPECT_EQ(dos.result(behind_configure).errorlevel, 0);
    EXPECT_EQ(dos.read_file("BEHIND.EXE"), behind_free);

    EXPECT_EQ(dos.result(cut).errorlevel, 130);  // as at a Ctrl-C
    EXPECT_EQ(dos.result(configure).errorlevel, 0) << dos.result(configure).output;
    std::string configured = with_free;
    // The analysis's entry is written whole, its reserved bytes clear.
    configured.replace(filler_before.size() + 16 + 16 * (count - 1), 16, slot(2, 2, 4, 0, 0, checksum_));
    EXPECT_EQ(dos.read_file("PMCORE.EXE"), configured) << "only the last slot may change";
    EXPECT_EQ(dos.result(check_after).output, banner + found);

    ASSERT_NE(dos.result(free_before).output.find("free"), std::string::npos) << dos.result(free_before).output;
    EXPECT_EQ(dos.result(free_after).output, dos.result(free_before).output);
}

TEST_F(PmconfDos, ConfigureRunOn80386MatchesTheSimulatedAt386)
{
    const std::string before = kernel(4, {with_reserved(free_slot, 0), with_reserved(free_slot, 1),
                                          with_reserved(free_slot, 2), with_reserved(free_slot, 3)});
    const std::string keys(12, ' ');
    DosboxSession dos;
    with_pmconf(dos);
    dos.write_file("PMCORE.EXE", before);
    size_t configure = dos.add_command("PMCONF.EXE -v -t", keys);
    size_t check = dos.add_command("PMCONF.EXE -g");
    size_t again = dos.add_command("PMCONF.EXE");  // found by the analysis's own lookup
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    const std::string& out = dos.result(configure).output;
    EXPECT_EQ(dos.result(configure).errorlevel, 0) << out;
    EXPECT_NE(out.find("A20 enabled, please press the space bar.. "), std::string::npos) << out;
    EXPECT_NE(out.find("A20 disabled now, please press the space bar.. "), std::string::npos) << out;
    EXPECT_NE(out.find("  [attempt 386 switch]\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Timing protected/real switch.\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tShutdown method:        04\r\n"), std::string::npos) << out;
    EXPECT_EQ(dos.result(check).output, banner + "PMCONF: machine already in PMCORE's database\r\n");
    EXPECT_EQ(dos.result(check).errorlevel, 0);
    EXPECT_EQ(dos.result(again).output, banner + "PMCONF: machine already in PMCORE's database\r\n");
    EXPECT_EQ(dos.result(again).errorlevel, 0);

    // The slot: the methods found, the 386 switch, this machine's checksum.
    std::string after = dos.read_file("PMCORE.EXE");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(slot_in(after, 0), slot(2, 2, 4, 0, 0, checksum_));
    std::string expected = before;
    expected.replace(filler_before.size() + 16, 16, slot(2, 2, 4, 0, 0, checksum_));
    EXPECT_EQ(after, expected);

    // The copy file, named after the checksum, with the ROM's identification text.
    std::string copy_name = hex(checksum_, "%x") + ".DB";
    ASSERT_TRUE(dos.has_file(copy_name)) << copy_name;
    std::string id = dostest::reference_bios_id(rom_);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(dos.read_file(copy_name), "Please send this file to Ardenvale International.\r\n\r\n\r\n; " + id +
                                            "\r\ndb_entry 002h 002h 004h 00000h 00000h 0" + hex(checksum_, "%08X") +
                                            "h 000h 00000h 00000h\r\n");
    EXPECT_FALSE(dos.has_file("__CFGCK.DAT"));

    if (access(HOST_PMCONF, X_OK) != 0)
        GTEST_SKIP() << "the Linux pmconf (" << HOST_PMCONF << ") is not built; no comparison";
    std::string sim = run_on_simulated_pc("at386", "-v -t", before, keys);
    // The simulated PC's checksum is its own: take it from its settings report.
    size_t label = sim.find("BIOS checksum:    ");
    ASSERT_NE(label, std::string::npos) << sim;
    uint32_t sim_checksum = static_cast<uint32_t>(std::stoul(sim.substr(label + 18, 8), nullptr, 16));
    EXPECT_EQ(comparable(out, checksum_), comparable(sim, sim_checksum));
}

TEST_F(PmconfDos, AnalyseOnlyWithRedirectedKeysAndACheckpointAcrossRuns)
{
    DosboxSession dos;
    with_pmconf(dos);
    // The keys run out at the first prompt: the run ends as at a Ctrl-C and
    // leaves its checkpoint file.
    size_t cut = dos.add_command("PMCONF.EXE -a -x");
    dos.add_batch_line("copy __CFGCK.DAT KEPT.DAT >NUL");
    size_t resumed = dos.add_command("PMCONF.EXE -a -dnotes", "  my note\r\n          ");
    size_t quiet = dos.add_command("PMCONF.EXE -a -x", "          ");
    // DOS hands the quotes to the program, which takes the name between them.
    size_t quoted = dos.add_command("PMCONF.EXE -a -x -d\"quoted\"", " \r\n          ");
    // A copy file that cannot be opened (a folder of that name) ends the run.
    mkdir((dos.folder() + "/c/BLOCKED.DB").c_str(), 0755);
    size_t blocked = dos.add_command("PMCONF.EXE -a -dblocked", " \r\n          ");
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    const std::string& first = dos.result(cut).output;
    EXPECT_EQ(dos.result(cut).errorlevel, 130);
    const std::string prompt = "  Proceed? (space to continue, control-C to quit): ";
    ASSERT_GE(first.size(), prompt.size() + 4);
    EXPECT_EQ(first.substr(first.size() - prompt.size() - 4), prompt + "^C\r\n");
    EXPECT_EQ(dos.read_file("KEPT.DAT").size(), 201u);

    const std::string& second = dos.result(resumed).output;
    EXPECT_EQ(dos.result(resumed).errorlevel, 0) << second;
    EXPECT_NE(second.find("Restarting after checkpoint 1 \r\n"), std::string::npos) << second;
    // The first key answers the restart message, the second the notice.
    EXPECT_NE(second.find("Please enter comment for database file:\r\nmy note\r"), std::string::npos) << second;
    EXPECT_EQ(dos.read_file("NOTES.DB"), "; my note\r\r\ndb_entry 002h 002h 004h 00000h 00000h 0" +
                                             hex(checksum_, "%08X") + "h 000h 00000h 00000h\r\n");

    EXPECT_EQ(dos.result(quiet).errorlevel, 0);
    EXPECT_EQ(dos.result(quiet).output.find("Restarting"), std::string::npos);
    EXPECT_EQ(dos.result(quiet).output.find("comment"), std::string::npos);
    EXPECT_FALSE(dos.has_file("PMCONF.DB"));

    const std::string& refused = dos.result(blocked).output;
    EXPECT_EQ(refused.substr(refused.size() - 21), "can't open .db file\r\n") << refused;
    EXPECT_EQ(dos.result(blocked).errorlevel, 1);
    EXPECT_TRUE(dos.has_file("__CFGCK.DAT"));  // the run ended before the clean-up

    EXPECT_EQ(dos.result(quoted).errorlevel, 0);
    EXPECT_TRUE(dos.has_file("QUOTED.DB"));
}

// Keys that end, or hold a Ctrl-C, at the comment prompt: the same output and
// status as the Linux pmconf on the simulated 80386, and the comment the run had
// in the checkpoint (pmconf/tests/analysis_run_test.cpp has the same table).
TEST_F(PmconfDos, RedirectedCommentEndsAsOnLinux)
{
    const struct {
        const char* name;
        std::string keys;
        std::string comment;  // the comment line in the checkpoint: count, text, CR
    } cases[] = {
        {"comment without its line end", " abc",
         std::string("\x03"
                     "abc\r",
                     5)},
        {"keys end at the prompt", " ", std::string("\0\0", 2)},
        {"Ctrl-C inside the comment",
         " ab\x03"
         "cd\r",
         std::string("\0\0", 2)},
    };
    DosboxSession dos;
    with_pmconf(dos);
    std::vector<size_t> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        runs.push_back(dos.add_command("PMCONF.EXE -a -dabc", cases[i].keys));
        dos.add_batch_line("copy __CFGCK.DAT KEPT" + std::to_string(i) + ".DAT >NUL");
        dos.add_batch_line("del __CFGCK.DAT");
    }
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string& out = dos.result(runs[i]).output;
        EXPECT_EQ(dos.result(runs[i]).errorlevel, 130) << out;
        EXPECT_EQ(dos.read_file("KEPT" + std::to_string(i) + ".DAT").substr(93, cases[i].comment.size()),
                  cases[i].comment);
        if (access(HOST_PMCONF, X_OK) != 0) continue;
        int status = -1;
        std::string sim = run_on_simulated_pc("at386", "-a -dabc", "", cases[i].keys, &status);
        EXPECT_EQ(status, dos.result(runs[i]).errorlevel);
        EXPECT_EQ(comparable(out, checksum_), comparable(sim, checksum_));
    }
    EXPECT_FALSE(dos.has_file("ABC.DB"));
}

TEST_F(PmconfDos, ExpandedMemoryWithoutVcpiAndAFileNamedLikeTheDeviceAreNoManager)
{
    const std::string done = "\tShutdown method:        04\r\n";
    dostest::MachineSettings with_ems;
    with_ems.ems = true;  // DOSBox's expanded memory answers the VCPI question with 84h
    DosboxSession ems(with_ems);
    with_pmconf(ems);
    size_t run = ems.add_command("PMCONF.EXE -a -x -v", "          ");
    ASSERT_TRUE(ems.run(std::chrono::seconds(120))) << ems.log();
    EXPECT_EQ(ems.result(run).errorlevel, 0);
    EXPECT_NE(ems.result(run).output.find(done), std::string::npos) << ems.result(run).output;
    EXPECT_EQ(ems.result(run).output.find("expanded memory manager"), std::string::npos);

    DosboxSession plain;
    with_pmconf(plain);
    plain.write_file("EMMXXXX0", "not a device");
    size_t file = plain.add_command("PMCONF.EXE -a -x -v", "          ");
    ASSERT_TRUE(plain.run(std::chrono::seconds(120))) << plain.log();
    EXPECT_EQ(plain.result(file).errorlevel, 0);
    EXPECT_NE(plain.result(file).output.find(done), std::string::npos) << plain.result(file).output;
}

TEST_F(PmconfDos, KeptCheckpointResumesAtTheVerdict)
{
    DosboxSession dos;
    with_pmconf(dos);
    size_t kept = dos.add_command("PMCONF.EXE -a -x -c -v", "          ");
    dos.add_batch_line("copy __CFGCK.DAT KEPT.DAT >NUL");
    size_t resumed = dos.add_command("PMCONF.EXE -a -x -v", "          ");
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    EXPECT_EQ(dos.result(kept).errorlevel, 0);
    std::string record = dos.read_file("KEPT.DAT");
    ASSERT_EQ(record.size(), 201u);
    EXPECT_EQ(record.substr(0, 11), slot(2, 2, 4, 0, 0, checksum_).substr(0, 11));

    // The second run announces the restart and tests nothing again.
    const std::string& out = dos.result(resumed).output;
    EXPECT_EQ(dos.result(resumed).errorlevel, 0);
    EXPECT_NE(out.find("Restarting after checkpoint "), std::string::npos) << out;
    EXPECT_EQ(out.find("A20 enabled"), std::string::npos) << out;
    EXPECT_EQ(out.find("PMCONF will periodically"), std::string::npos) << out;
    EXPECT_NE(out.find("\tShutdown method:        04\r\n"), std::string::npos) << out;
    EXPECT_FALSE(dos.has_file("__CFGCK.DAT"));
}

// VCPISRV.COM (tests/vcpi_server.asm) stays resident in front of DOSBox's
// expanded memory and answers the VCPI presence check with 00h: the VCPI road of
// the analysis, run by the real build, as the simulated PC with a VCPI manager
// runs it.
TEST_F(PmconfDos, VcpiServerBeforePmconfMatchesTheSimulatedEmmVcpi)
{
    const std::string before = kernel(3, {slot(1, 1, 1, 0, 0, checksum_ ^ 1u), free_slot, free_slot});
    const std::string keys(12, ' ');
    dostest::MachineSettings with_ems;
    with_ems.ems = true;
    DosboxSession dos(with_ems);
    with_pmconf(dos);
    dos.copy_in(dostest::dos_program("VCPISRV.COM"), "VCPISRV.COM");
    dos.write_file("PMCORE.EXE", before);
    size_t server = dos.add_command("VCPISRV.COM");
    size_t configure = dos.add_command("PMCONF.EXE -v -t", keys);
    size_t analyse = dos.add_command("PMCONF.EXE -a", keys);
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    ASSERT_EQ(dos.result(server).output, "VCPI presence check answered\r\n");
    ASSERT_EQ(dos.result(server).errorlevel, 0);
    // Result 2: nothing more is printed, the kernel file stays as it was, and
    // the driver's clean-up removes the checkpoint.
    EXPECT_EQ(dos.result(configure).output, banner + vcpi_text);
    EXPECT_EQ(dos.result(configure).errorlevel, 0);
    EXPECT_EQ(dos.read_file("PMCORE.EXE"), before);
    EXPECT_FALSE(dos.has_file("__CFGCK.DAT"));
    // Analyse only: the note instead of a comment, and the driver's own entry.
    EXPECT_EQ(dos.result(analyse).output, banner + vcpi_text);
    EXPECT_EQ(dos.result(analyse).errorlevel, 0);
    const std::string record = dos.read_file("PMCONF.DB");
    EXPECT_EQ(record, ";   VCPI present \r\ndb_entry 000h 000h 000h 00000h 00000h 000000000h 000h 00000h 00000h\r\n");

    if (access(HOST_PMCONF, X_OK) != 0)
        GTEST_SKIP() << "the Linux pmconf (" << HOST_PMCONF << ") is not built; no comparison";
    std::string sim_kernel;
    std::string sim_configure = run_on_simulated_pc("emm-vcpi", "-v -t", before, keys, nullptr, "PMCORE.EXE",
                                                    &sim_kernel);
    std::string sim_record;
    std::string sim_analyse = run_on_simulated_pc("emm-vcpi", "-a", before, keys, nullptr, "PMCONF.DB", &sim_record);
    // Neither run shows a checksum; the lines differ only in their ends.
    EXPECT_EQ(comparable(dos.result(configure).output, checksum_), comparable(sim_configure, checksum_));
    EXPECT_EQ(comparable(dos.result(analyse).output, checksum_), comparable(sim_analyse, checksum_));
    EXPECT_EQ(record, sim_record);
    EXPECT_EQ(sim_kernel, before);
}

// The copy file is replaced whole on DOS through a backup name: a second record
// lands behind the first, a backup that an interrupted replacement left (the
// file itself missing) is put back first, and no helper file stays. A kernel
// file that is the checkpoint file is refused before anything is written.
TEST_F(PmconfDos, CopyFileReplacedWholeAndOwnFilesRefused)
{
    const std::string entry = "db_entry 002h 002h 004h 00000h 00000h 0" + hex(checksum_, "%08X") +
                              "h 000h 00000h 00000h\r\n";
    const std::string kernel_bytes = kernel(2, {free_slot, free_slot});
    DosboxSession dos;
    with_pmconf(dos);
    // What a commit stopped between its two renames leaves: the old file as the
    // backup, the new one beside it, no LEFT.DB.
    dos.write_file("LEFT.~00", "; before\r\n");
    dos.write_file("LEFT.$00", "; before\r\n; half\r\n");
    // A user's files with names like the new file's and the backup's.
    for (const char* name : {"TWICE.DB$", "TWICE.DB~", "TWICE.$00"}) dos.write_file(name, "mine");
    dos.write_file("__CFGCK.DAT", kernel_bytes);
    size_t own = dos.add_command("PMCONF.EXE -k__cfgck.dat -f1/1/1/0/0");
    dos.add_batch_line("copy __CFGCK.DAT OWN.EXE >NUL");
    dos.add_batch_line("del __CFGCK.DAT");
    size_t first = dos.add_command("PMCONF.EXE -a -dTWICE", " one\r\n          ");
    size_t second = dos.add_command("PMCONF.EXE -a -dTWICE", " two\r\n          ");
    size_t recovered = dos.add_command("PMCONF.EXE -a -dLEFT", " three\r\n          ");
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    EXPECT_EQ(dos.result(first).errorlevel, 0);
    EXPECT_EQ(dos.result(second).errorlevel, 0);
    EXPECT_EQ(dos.read_file("TWICE.DB"), "; one\r\r\n" + entry + "; two\r\r\n" + entry);
    EXPECT_EQ(dos.result(recovered).errorlevel, 0);
    EXPECT_EQ(dos.read_file("LEFT.DB"), "; before\r\n; three\r\r\n" + entry);
    for (const char* helper : {"TWICE.$01", "TWICE.~01", "TWICE.~00", "LEFT.~00", "LEFT.$00"})
        EXPECT_FALSE(dos.has_file(helper)) << helper;
    for (const char* users : {"TWICE.DB$", "TWICE.DB~", "TWICE.$00"}) EXPECT_EQ(dos.read_file(users), "mine") << users;

    EXPECT_EQ(dos.result(own).output,
              banner + "PMCONF: __cfgck.dat is pmconf's checkpoint file, not a PMCORE file\r\n");
    EXPECT_EQ(dos.result(own).errorlevel, 1);
    EXPECT_EQ(dos.read_file("OWN.EXE"), kernel_bytes);
}

// A checkpoint record as the first write of an analysis leaves it: the fresh
// state with the count 1.
std::string first_checkpoint_record()
{
    pmconf::AnalysisState s{};
    s.entry.a20_enable_method = s.entry.a20_disable_method = s.entry.shutdown_method = 0xFF;
    s.enable_method = s.disable_method = s.switch_method = s.chosen_method = 0xFF;
    s.trial_code9 = s.trial_codeA = s.trial_code9P = s.trial_touchdown = s.trial_386 = 0xFF;
    for (uint8_t* group : {s.enable_trials, s.disable_trials}) std::memset(group, 0xFF, 4);
    for (uint8_t* group : {s.safety_code9, s.safety_codeA, s.safety_code9P}) std::memset(group, 0xFF, 3);
    s.comment.capacity = sizeof s.comment.db_comment;
    std::memcpy(s.vcpi_note, "  VCPI present ", sizeof s.vcpi_note);
    s.checkpoint_count = 1;
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

TEST_F(PmconfDos, CheckpointIsReplacedRecoveredAndValidated)
{
    DosboxSession dos;
    with_pmconf(dos);
    std::string reserved_set = first_checkpoint_record();
    reserved_set[offsetof(pmconf::AnalysisState, reserved_21)] = 1;
    std::string unknown_enable = first_checkpoint_record();
    unknown_enable[offsetof(pmconf::AnalysisState, entry)] = 9;  // its A20 enable method
    dos.write_file("RESERVED.DAT", reserved_set);
    dos.write_file("UNKNOWN.DAT", unknown_enable);

    // Every write after the first must delete the old record before its rename.
    size_t kept = dos.add_command("PMCONF.EXE -a -x -c", "          ");
    dos.add_batch_line("dir >AFTER.TXT");
    dos.add_batch_line("copy __CFGCK.DAT KEPT.DAT >NUL");
    // A replace that stopped after its delete leaves the second file alone.
    dos.add_batch_line("ren __CFGCK.DAT __CFGCK.NEW");
    size_t recovered = dos.add_command("PMCONF.EXE -a -x", "          ");
    dos.add_batch_line("copy RESERVED.DAT __CFGCK.DAT >NUL");
    size_t reserved = dos.add_command("PMCONF.EXE -a -x", "          ");
    dos.add_batch_line("copy UNKNOWN.DAT __CFGCK.DAT >NUL");
    size_t unknown = dos.add_command("PMCONF.EXE -a -x", "          ");
    dos.add_batch_line("del __CFGCK.DAT");
    dos.add_batch_line("md __CFGCK.DAT");
    size_t folder = dos.add_command("PMCONF.EXE -a -x", "          ");
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    EXPECT_EQ(dos.result(kept).errorlevel, 0) << dos.result(kept).output;
    std::string listing = dos.read_file("AFTER.TXT");
    EXPECT_NE(listing.find("__CFGCK  DAT"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("__CFGCK  NEW"), std::string::npos) << "the second file took the first one's place";
    std::string record = dos.read_file("KEPT.DAT");
    pmconf::AnalysisState kept_record;
    ASSERT_EQ(record.size(), sizeof kept_record);
    std::memcpy(&kept_record, record.data(), sizeof kept_record);
    unsigned count = kept_record.checkpoint_count;
    EXPECT_GT(count, 1u);

    const std::string& again = dos.result(recovered).output;
    EXPECT_EQ(dos.result(recovered).errorlevel, 0) << again;
    EXPECT_NE(again.find("Restarting after checkpoint " + std::to_string(count) + " \r\n"), std::string::npos) << again;
    EXPECT_EQ(again.find("A20 enabled"), std::string::npos) << "resumed at the verdict: " << again;

    const std::string unreadable =
        "Error reading checkpoint file\r\nDelete __CFGCK.DAT and __CFGCK.NEW to start the analysis afresh\r\n";
    EXPECT_EQ(dos.result(reserved).output, banner + unreadable);
    EXPECT_EQ(dos.result(reserved).errorlevel, 1);
    EXPECT_EQ(dos.result(unknown).output, banner + "_UNKNOWN_ A20 Enable method requested\r\n");
    EXPECT_EQ(dos.result(unknown).errorlevel, 1);

    EXPECT_EQ(dos.result(folder).output, banner +
                                             "Error creating checkpoint file\r\n"
                                             "__CFGCK.DAT and __CFGCK.NEW must be files that can be written\r\n");
    EXPECT_EQ(dos.result(folder).errorlevel, 1);
    EXPECT_FALSE(dos.has_file("__CFGCK.NEW")) << "the refused write removed its second file";
}

// Files with the read-only attribute (a host file without write permission, as
// DOSBox shows it to an unprivileged user) are never written: the kernel file
// in every mode that writes, and the copy file.
TEST_F(PmconfDos, ReadOnlyFilesAreRefused)
{
    if (geteuid() == 0 && std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "setpriv is missing: DOSBox would run as root, which writes read-only files";
    dostest::MachineSettings settings;
    settings.unprivileged = true;
    DosboxSession dos(settings);
    with_pmconf(dos);
    const std::string kernel_bytes = kernel(2, {free_slot, free_slot});
    dos.write_file("RO.EXE", kernel_bytes);
    dos.write_file("RW.EXE", kernel_bytes);
    dos.write_file("RO.DB", "; kept\r\n");
    for (const char* name : {"RO.EXE", "RO.DB"}) chmod((dos.folder() + "/c/" + name).c_str(), 0444);
    size_t forced = dos.add_command("PMCONF.EXE -kRO.EXE -f1/1/1/0/0");
    size_t configured = dos.add_command("PMCONF.EXE -kRO.EXE", "          ");
    size_t writable = dos.add_command("PMCONF.EXE -kRW.EXE -f1/1/1/0/0");
    size_t copy = dos.add_command("PMCONF.EXE -a -dRO", " note\r\n          ");
    ASSERT_TRUE(dos.run(std::chrono::seconds(120))) << dos.log();

    const std::string refused = banner + "PMCONF: can't access PMCORE file: RO.EXE\r\n";
    EXPECT_EQ(dos.result(forced).output, refused);
    EXPECT_EQ(dos.result(forced).errorlevel, 1);
    EXPECT_EQ(dos.result(configured).output, refused);
    EXPECT_EQ(dos.result(configured).errorlevel, 1);
    EXPECT_EQ(dos.read_file("RO.EXE"), kernel_bytes);

    EXPECT_EQ(dos.result(writable).output, banner + "\r\nPMCONF: PMCORE file RW.EXE updated\r\n");
    EXPECT_EQ(slot_in(dos.read_file("RW.EXE"), 0), slot(1, 1, 1, 0, 0, checksum_));

    const std::string& out = dos.result(copy).output;
    ASSERT_GE(out.size(), 21u);
    EXPECT_EQ(out.substr(out.size() - 21), "can't open .db file\r\n") << out;
    EXPECT_EQ(dos.result(copy).errorlevel, 1);
    EXPECT_EQ(dos.read_file("RO.DB"), "; kept\r\n");
    EXPECT_FALSE(dos.has_file("RO.DB$"));
}

}  // namespace

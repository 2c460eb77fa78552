// End-to-end runs of the built pmconf in a scratch directory: the help, the
// -3, -g, -s and -f modes and every exit status that needs no analysis, with the
// exact output bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/pmconf_run.h"
#include "tests/scratch_dir.h"

namespace {

using namespace pmconf_test;

// Runs the built program against a described machine and compares its whole output and exit
// status, and where a kernel file is involved, often that file's bytes too. The fixture writes a
// ROM and a machine description into a fresh scratch folder, and the tests put a kernel image
// beside them, run a command line and read the image back. The ROM's checksum ties these together:
// a slot carrying it belongs to this machine, and slots with a changed checksum stand for others.
// The help text here must match the program's byte for byte.
const std::string help_text =
    "Syntax: PMCONF [options]\n"
    "     -h,-?        Show this help screen\n"
    "     -k<path>     Name of kernel file\n"
    "     -g           Just check the database\n"
    "     -a           Analyze only, don't try to configure\n"
    "     -v           Verbose mode\n"
    "     -d<path>     database name (names .db file) default is PMCONF.DB\n"
    "     -x           Don't try to update\n"
    "     -t           Report switch time\n"
    "     -c           Don't delete checkpoint file\n"
    "     -s           Just show the settings for this machine\n"
    "     -f<string>   Force characteristic string to PMCORE\n"
    "                  (format is  ee/dd/ss/ffff/oooo )\n";

// Returns a set, because directory iteration has no fixed order; entries of subfolders are not
// visited.
std::set<std::string> files_in(const ScratchDir& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

// A machine with a ROM of our own, so that its checksum is known here.
class DriverRun : public testing::Test {
protected:
    // Runs before each test on a new fixture object, so no kernel file or machine description
    // carries over. The checksum comes from the test's own helper, which BiosChecksum checks
    // against literal values.
    void SetUp() override
    {
        rom = rom_image("Test BIOS Version 4.20");
        sum = rom_checksum(rom);
        machine = write_machine(dir, rom);
    }

    Result run(const std::vector<std::string>& args) { return run_pmconf(dir, machine, args); }

    // PMCORE.EXE is the name the program opens when no -k is given, so most runs need no path.
    void put_kernel(const std::string& image) { write_file(dir.file("PMCORE.EXE"), image); }
    std::string kernel() { return read_file(dir.file("PMCORE.EXE")); }

    ScratchDir dir;
    std::vector<uint8_t> rom;
    uint32_t sum = 0;
    std::string machine;
};

TEST_F(DriverRun, HelpForAnythingThatIsNoOption)
{
    // One bad word is enough, even after valid options, and capital K is not k. No kernel file
    // exists here, yet -g with a bad word does not complain about that: the help is settled before
    // the kernel file is opened.
    const std::vector<std::vector<std::string>> command_lines = {
        {"-h"}, {"-?"}, {"-K"}, {"foo"}, {"-a", "-h"}, {"-"}, {"-vk"}, {"-g", "-x", "bad"},
    };
    for (const auto& args : command_lines) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        Result r = run(args);
        EXPECT_EQ(r.output, banner + help_text);
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"machine.toml", "rom.bin"})) << "help touches no file";
}

TEST_F(DriverRun, ShowWithoutKernelPrintsTheChecksum)
{
    // With no kernel file under the default name, -s falls back to the checksum and succeeds.
    // Elsewhere a missing file named with -k ends with status 1.
    Result r = run({"-s"});
    EXPECT_EQ(r.output, banner + "PMCONF: BIOS checksum is " + hex8(sum) + "\n");
    EXPECT_EQ(r.status, 0);
}

TEST(BiosChecksum, UpperHalfOfTheRomAsReported)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint16_t>> words;  // offset in F000h, value
        uint16_t fill;
        const char* reported;
    };
    // The number is padded with spaces to eight places and uses lower-case digits. The all-zero
    // case also shows that the 5Ah bytes of the lower half add nothing, as the result is still 0.
    const std::vector<Case> cases = {
        {"all zero", {}, 0x0000, "       0"},
        {"last two words 8000h, 0001h", {{0xFFFC, 0x8000}, {0xFFFE, 0x0001}}, 0x0000, "   10002"},
        {"first word 8000h", {{0x8000, 0x8000}}, 0x0000, "40004000"},
        {"all FFFFh", {}, 0xFFFF, "dffef000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<uint8_t> rom(0x10000, 0x5A);  // the lower half does not count
        // Words are stored low byte first: 8000h at FFFCh becomes 00h at FFFCh and 80h at FFFDh.
        // The listed words then overwrite the fill.
        for (uint32_t at = 0x8000; at < 0x10000; at += 2) {
            rom[at] = static_cast<uint8_t>(c.fill);
            rom[at + 1] = static_cast<uint8_t>(c.fill >> 8);
        }
        for (const auto& [at, value] : c.words) {
            rom[at] = static_cast<uint8_t>(value);
            rom[at + 1] = static_cast<uint8_t>(value >> 8);
        }
        // Checks the helper before the program is run, so a mismatch here points at the helper, on
        // which the slots of the other tests rest.
        ASSERT_EQ(hex8(rom_checksum(rom)), c.reported) << "the test's own checksum";
        Result r = run_pmconf(dir, write_machine(dir, rom), {"-s"});
        EXPECT_EQ(r.output, banner + "PMCONF: BIOS checksum is " + c.reported + "\n");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(DriverRun, KernelFileThatCannotBeOpened)
{
    std::filesystem::create_directory(dir.path() / "PMCORE.EXE");
    // A link to itself: opening it fails with ELOOP, which is neither a missing file nor a refused
    // access, so the status is the sole sign of failure.
    std::filesystem::create_symlink("LOOP.EXE", dir.path() / "LOOP.EXE");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-kMISSING.EXE"}, "PMCONF: cannot find PMCORE file: MISSING.EXE\n"},
        {{"-k", "no/dir/K.EXE"}, "PMCONF: cannot find PMCORE file: no/dir/K.EXE\n"},
        {{"-g"}, "PMCONF: can't access PMCORE file: PMCORE.EXE\n"},  // a directory
        {{"-kLOOP.EXE"}, ""},                                        // neither: no message
        {{"-f1/1/1/0/0", "-kMISSING.EXE"}, "PMCONF: cannot find PMCORE file: MISSING.EXE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        Result r = run(c.args);
        EXPECT_EQ(r.output, banner + c.message);
        EXPECT_EQ(r.status, 1);
    }
}

TEST_F(DriverRun, DatabasesThatCannotBeUsed)
{
    // Both slots are in use and carry other checksums, so a search finds neither this machine nor
    // a free slot.
    const std::string full = slot_bytes(1, 1, 1, sum + 1) + slot_bytes(2, 2, 2, sum + 2);
    struct Case {
        const char* name;
        std::string image;
        std::vector<std::string> args;
        std::string message;
    };
    // An image is a filler, the 14-byte marker, a 2-byte count, 16-byte slots and a tail. For a
    // count of 3 the table needs 48 bytes, but two slots and a tail of 8 give 40, hence "cut
    // short". A full table makes even -s end with status 1, while with a free slot -s reports an
    // unknown machine and ends with 0.
    const std::vector<Case> cases = {
        {"no marker", std::string(3000, 'z'), {"-g"}, "PMCONF: cannot find machine database in PMCORE\n"},
        {"a device", "", {"-k/dev/zero", "-g"}, "PMCONF: PMCORE file is not a regular file: /dev/zero\n"},
        {"marker after a third '!'",
         "abc!!!MACHINE_DB!!\x01\x00" + std::string(16, '\0'),
         {"-s"},
         "PMCONF: cannot find machine database in PMCORE\n"},
        {"count 0", kernel_image(100, 0, "", 64), {"-g"}, "PMCONF: couldn't allocate memory\n"},
        {"negative count",
         kernel_image(100, -2, full, 64),
         {"-g"},
         "PMCONF: machine database in PMCORE has an invalid size (-2)\n"},
        {"count above 4095",
         kernel_image(100, 5000, full, 64),
         {"-f3/3/2/0/0"},
         "PMCONF: machine database in PMCORE has an invalid size (5000)\n"},
        {"ends inside the table",
         kernel_image(100, 3, full, 8),
         {"-f3/3/2/0/0"},
         "PMCONF: machine database in PMCORE is cut short\n"},
        {"ends before the count",
         std::string(10, 'a') + "!!MACHINE_DB!!",
         {},
         "PMCONF: machine database in PMCORE is cut short\n"},
        {"full table, -g", kernel_image(100, 2, full, 64), {"-g"}, "PMCONF: no free entries in database\n"},
        {"full table, -s", kernel_image(100, 2, full, 64), {"-s"}, "PMCONF: no free entries in database\n"},
        {"full table, -f", kernel_image(100, 2, full, 64), {"-f1/1/1/0/0"}, "PMCONF: no free entries in database\n"},
        {"full table, configure", kernel_image(100, 2, full, 64), {}, "PMCONF: no free entries in database\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_kernel(c.image);
        Result r = run(c.args);
        EXPECT_EQ(r.output, banner + c.message);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(kernel(), c.image) << "the kernel file must not change";
    }
}

TEST_F(DriverRun, CheckAndShow)
{
    std::string own = slot_bytes(3, 3, 2, sum);
    // Flags are stored low byte first in bytes 3-4 and 5-6, so setting the low byte alone gives
    // 0006h and 0008h.
    own[3] = 0x06;  // shutdown flags 0006h
    own[5] = 0x08;  // other flags 0008h
    // The first slot's checksum differs from this machine's in one bit and must be passed over.
    const std::string found_image = kernel_image(700, 3, slot_bytes(1, 1, 1, sum ^ 1) + own + slot_bytes(0, 0, 0, 0),
                                                 40);
    // The search ends at the first free slot, so this machine's entry behind it is not found. A
    // table therefore has to be filled from the front without gaps.
    const std::string free_first = kernel_image(700, 2, slot_bytes(0, 0, 0, 0) + own, 40);
    const std::string not_in = "PMCONF: machine not in database (" + hex8(sum) + ")\n";
    char checksum_line[64];
    // The settings show the checksum in upper case padded with zeros, unlike the lower-case,
    // space-padded form in the "not in database" message.
    std::snprintf(checksum_line, sizeof checksum_line, "\tBIOS checksum:    %08X\n", sum);
    const std::string settings =
        "\n\tEnable A20 method:      03\n"
        "\tDisable A20 method:     03\n"
        "\tShutdown method:        02\n"
        "\tShutdown flags:       0006\n"
        "\tOther flags:          0008\n" +
        std::string(checksum_line) + "\n";
    struct Case {
        const char* name;
        std::string image;
        std::vector<std::string> args;
        std::string message;
        int status;
    };
    // For an unknown machine -g ends with 1 but -s with 0. When modes are combined, -g wins over
    // -s and -f whatever their order, and the unchanged image shows that nothing was forced; -h
    // wins over -s.
    const std::vector<Case> cases = {
        {"-g, found", found_image, {"-g"}, "PMCONF: machine already in PMCORE's database\n", 0},
        {"-g, free slot first", free_first, {"-g"}, not_in, 1},
        {"-s, found", found_image, {"-s"}, "Current database entry for this machine:\n" + settings, 0},
        {"-s, free slot first", free_first, {"-s"}, not_in, 0},
        {"-g, -s and -f: only the check",
         found_image,
         {"-s", "-f1/1/1/0/0", "-g"},
         "PMCONF: machine already in PMCORE's database\n",
         0},
        {"-s then -h: the help", found_image, {"-s", "-h"}, help_text, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_kernel(c.image);
        Result r = run(c.args);
        EXPECT_EQ(r.output, banner + c.message);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(kernel(), c.image);
    }
}

TEST_F(DriverRun, ForceWritesOnlyTheSlot)
{
    std::string free_slot(16, '\0');
    // Gives bytes 11 to 15 the values ABh to AFh. The slot still counts as free, and a write that
    // cleared the whole slot would be noticed.
    for (int i = 11; i < 16; ++i) free_slot[i] = static_cast<char>(0xA0 + i);  // the last five bytes are kept
    const std::string image = kernel_image(5000, 3, slot_bytes(1, 1, 1, sum + 9) + free_slot + slot_bytes(0, 0, 0, 0),
                                           900);
    put_kernel(image);

    Result r = run({"-k", "PMCORE.EXE", "-f", "3/4/5/0102/a0b0"});
    EXPECT_EQ(r.output, banner + "\nPMCONF: PMCORE file PMCORE.EXE updated\n");
    EXPECT_EQ(r.status, 0);

    std::string expected = image;
    // Filler, marker, count and the slot in use: 5000 + 14 + 2 + 16 = 5032, the first free slot.
    const size_t slot1 = 5000 + 14 + 2 + 16;
    std::string forced = slot_bytes(3, 4, 5, sum);
    // The flags are given as hex numbers and stored low byte first: 0102 becomes 02h 01h, and a0b0
    // becomes B0h A0h.
    forced[3] = 0x02, forced[4] = 0x01, forced[5] = static_cast<char>(0xB0), forced[6] = static_cast<char>(0xA0);
    forced.replace(11, 5, free_slot.substr(11));
    expected.replace(slot1, 16, forced);
    EXPECT_EQ(kernel(), expected);
    // Forcing an entry leaves no copy file and no checkpoint behind.
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"PMCORE.EXE", "machine.toml", "rom.bin"}));

    // The machine is in the database now.
    EXPECT_EQ(run({"-g"}).output, banner + "PMCONF: machine already in PMCORE's database\n");
}

TEST_F(DriverRun, ForcedFreeSlotStillCarriesTheMachine)
{
    const std::string image = kernel_image(64, 2, slot_bytes(0, 0, 0, 0) + slot_bytes(0, 0, 0, 0), 64);
    put_kernel(image);
    // A first byte of 00 is what marks a slot as free, so the forced slot looks free although it
    // now holds this machine's checksum.
    ASSERT_EQ(run({"-f00/03/02/0000/0000"}).status, 0);
    std::string after = kernel();
    EXPECT_EQ(after.substr(64 + 16, 16), slot_bytes(0, 3, 2, sum));

    // The same machine stops at that slot and finds itself; the next force for it
    // lands in the same slot again.
    Result check = run({"-g"});
    EXPECT_EQ(check.output, banner + "PMCONF: machine already in PMCORE's database\n");
    ASSERT_EQ(run({"-f1/1/1/0/0"}).status, 0);
    // Compares both slots, so a second force that had gone to the next slot would show.
    EXPECT_EQ(kernel().substr(64 + 16, 32), slot_bytes(1, 1, 1, sum) + slot_bytes(0, 0, 0, 0));
}

TEST_F(DriverRun, InvalidCharacteristicStringChangesNothing)
{
    const std::string image = kernel_image(64, 2, slot_bytes(0, 0, 0, 0) + slot_bytes(0, 0, 0, 0), 64);
    // The strings have four fields instead of five, a field of three digits, a space inside a
    // field, and nothing at all. The image has free slots, so a string wrongly accepted would
    // change the file.
    for (const char* text : {"1/2/3/4", "123/1/1/1/1", "1 /2/3/4/5", ""}) {
        SCOPED_TRACE(text);
        put_kernel(image);
        // Passed as a separate argument so that the empty string arrives as a value; a lone -f has
        // no value and gets the help instead.
        Result r = run({"-f", text});
        EXPECT_EQ(r.output, banner + "  PMCONF: invalid characteristic string\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(kernel(), image);
    }
}

TEST_F(DriverRun, Require386)
{
    const std::string image = kernel_image(64, 1, slot_bytes(2, 2, 2, sum), 64);
    // The table already holds this machine, so -g would normally print a line; the bare banner
    // shows that -3 is decided first, wherever it stands.
    put_kernel(image);
    // An 80286 ends at once, silently, whatever else was asked.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"-3"}, {"-3", "-g"}, {"-a", "-3"}, {"-f1/1/1/0/0", "-3"}}) {
        SCOPED_TRACE(args.front());
        Result r = run(args);
        EXPECT_EQ(r.output, banner);
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(kernel(), image);

    // An 80386 goes on with the mode.
    std::string machine386 = write_machine(dir, rom, "80386");
    Result r = run_pmconf(dir, machine386, {"-3", "-g"});
    EXPECT_EQ(r.output, banner + "PMCONF: machine already in PMCORE's database\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(DriverRun, ValueOptionWithoutValueIsHelpAndTouchesNothing)
{
    const std::string image = kernel_image(64, 1, slot_bytes(0, 0, 0, 0), 64);
    put_kernel(image);
    // A missing value is a syntax matter and ends with 0, while an empty value is an invalid
    // string and ends with 1.
    Result r = run({"-f"});
    EXPECT_EQ(r.output, banner + help_text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kernel(), image);
}

}  // namespace

// DOS and expanded memory on the simulated PC: keys from a pipe, line input,
// files in the current directory (and what is refused as one), the EMMXXXX0
// device, INT 67h, the file observer and the checkpoint fault injection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "analysis/checkpoint_file.h"
#include "analysis/state.h"
#include "simpc/tests/sim_fixture.h"

namespace simpc::testing {
namespace {

// Binary mode keeps CR, LF and other bytes as they are on disk. A file that can't be opened yields
// an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DosKeys, PipedKeysAreReadOneByOneWithEcho)
{
    SimFixture f("at286", {}, "ab");
    EXPECT_EQ(f.pc().dos().dos_flush_and_read_key(), 'a');
    EXPECT_EQ(f.pc().dos().dos_flush_and_read_key(), 'b') << "no flush swallows keys that come from a pipe";
    EXPECT_EQ(f.console(), "ab");
}

// `keys` is the whole piped input of one case; `name` becomes the suffix of the test's name.
struct BreakCase {
    const char* name;
    const char* keys;
};

class DosBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(DosBreak, EndOfInputOrCtrlCEndsTheProgramWithStatus130)
{
    SimFixture f("at286", {}, GetParam().keys);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program runs. The break must leave this file alone.
    std::ofstream(f.dir() / "__CFGCK.DAT") << "kept";
    int status = f.ends_with([&] {
        // Four reads are more than any of the inputs can serve. "x" gives one key and runs dry at
        // the second read, "x\x03yz" meets Ctrl-C at the second, and "" ends at the first.
        for (int i = 0; i < 4; ++i) f.pc().dos().dos_flush_and_read_key();
    });
    EXPECT_EQ(status, exit_status_break);
    EXPECT_TRUE(f.console().ends_with("^C\r\n"));
    EXPECT_EQ(read_file(f.dir() / "__CFGCK.DAT"), "kept");
}

// In "x\x03yz" the hex escape stops at the y, which is no hex digit, so the keys are x, 03h, y, z.
// The y and z show that the break doesn't wait for the end of input.
INSTANTIATE_TEST_SUITE_P(Keys, DosBreak,
                         ::testing::Values(BreakCase{"end_of_input", "x"}, BreakCase{"ctrl_c", "x\x03yz"},
                                           BreakCase{"no_keys_at_all", ""}),
                         [](const ::testing::TestParamInfo<BreakCase>& i) { return std::string(i.param.name); });

TEST(DosLineInput, KeepsWhatFitsAndTheCarriageReturn)
{
    SimFixture f("at286", {}, "abcdefg\nk");
    // Byte 0 holds the room for text including the carriage return, byte 1 receives the length
    // without it, and the text starts at byte 2. With room for 5, "abcdefg" is cut to "abcd" plus
    // CR and the length is 4.
    uint8_t buffer[2 + 5] = {5};
    f.pc().dos().dos_read_line(buffer);
    EXPECT_EQ(buffer[1], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), 5), "abcd\r");
    EXPECT_EQ(f.pc().dos().dos_flush_and_read_key(), 'k') << "the rest of the long line was dropped";
    // The dropped "efg" isn't echoed either, and the line end shows up as a bare CR.
    EXPECT_EQ(f.console(), "abcd\rk");
}

// A key file written on DOS ends its lines in CR LF: the LF belongs to the line
// end, not to the next key; a lone LF after a key is a key of its own.
TEST(DosLineInput, CarriageReturnAndLineFeedAreOneLineEnd)
{
    // The input splits into the line "ab" with its CR LF, the key c, the line "d" with its CR LF,
    // and a last LF read as a key.
    SimFixture f("at286", {}, "ab\r\ncd\r\n\n");
    uint8_t buffer[2 + 81] = {81};
    f.pc().dos().dos_read_line(buffer);
    // The stored length leaves out the carriage return, so one more byte is taken to compare it
    // too.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), buffer[1] + 1u), "ab\r");
    EXPECT_EQ(f.pc().dos().dos_flush_and_read_key(), 'c');
    f.pc().dos().dos_read_line(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), buffer[1] + 1u), "d\r");
    EXPECT_EQ(f.pc().dos().dos_flush_and_read_key(), '\n') << "only the LF right behind the CR is dropped";
}

TEST(DosLineInput, EmptyLineAndEndOfInput)
{
    SimFixture f("at286", {}, "\n");
    uint8_t buffer[2 + 81] = {81};
    f.pc().dos().dos_read_line(buffer);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], '\r');
    // The first line used up the input, so a second read finds nothing and ends the program with
    // the same status as a key read would.
    EXPECT_EQ(f.ends_with([&] { f.pc().dos().dos_read_line(buffer); }), exit_status_break);
}

TEST(DosFiles, CreateWriteReadInTheCurrentDirectory)
{
    SimFixture f("at286");
    SimulatedPC& m = f.pc();
    int h = m.dos().dos_create("__CFGCK.DAT");
    // Handles 0 to 4 are the standard DOS devices, so the first file a program opens gets 5 or
    // higher.
    ASSERT_GE(h, 5);
    uint8_t record[201];
    // The bytes 0 to 200 include 0Ah, 0Dh and 1Ah, so a text-mode translation or an end-of-file
    // character would show up in the comparison.
    for (int i = 0; i < 201; ++i) record[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(m.dos().dos_write(h, record, 201), 201);
    EXPECT_TRUE(m.dos().dos_close(h));
    // A handle is good for one close; the second attempt reports failure.
    EXPECT_FALSE(m.dos().dos_close(h));
    EXPECT_EQ(read_file(f.dir() / "__CFGCK.DAT"), std::string(reinterpret_cast<char*>(record), 201));

    // The file is one byte shorter than the 201 asked for: the first read returns the 200 there
    // are, the next returns 0 for end of file, and neither is an error.
    std::ofstream(f.dir() / "SHORT.DAT", std::ios::binary) << std::string(200, 'x');
    h = m.dos().dos_open_read("SHORT.DAT");
    uint8_t back[201];
    EXPECT_EQ(m.dos().dos_read(h, back, 201), 200);
    EXPECT_EQ(m.dos().dos_read(h, back, 201), 0);
    m.dos().dos_close(h);
}

TEST(DosFiles, NamesOutsideTheDirectoryAreRefused)
{
    SimFixture f("at286");
    // The list covers a parent directory, an absolute path, a drive with a backslash, an empty
    // name, the bare parent and a wildcard. Failures come back as negated DOS error codes: 2 file
    // not found, 3 path not found, 4 too many open files, 5 access denied, 6 invalid handle.
    for (const char* name : {"../ESCAPE.DAT", "/tmp/X", "C:\\X.DAT", "", "..", "A*.DAT"})
        EXPECT_EQ(f.pc().dos().dos_create(name), -3) << name;
    EXPECT_EQ(f.pc().dos().dos_open_read("MISSING.DAT"), -2);
    // Handle 12 was never opened. Even a read of zero bytes must report the bad handle instead of
    // returning 0.
    EXPECT_EQ(f.pc().dos().dos_read(12, nullptr, 0), -6);
    uint16_t info = 0;
    EXPECT_FALSE(f.pc().dos().dos_device_info(12, info));
}

TEST(DosFiles, HandlesRunOutAfterFifteenOpenFiles)
{
    SimFixture f("at286");
    std::ofstream(f.dir() / "A.DAT") << "a";
    // Opening the same file again takes a new handle each time, and none is closed here: 15 of
    // them plus the 5 standard ones make 20.
    for (int i = 0; i < 15; ++i) EXPECT_GE(f.pc().dos().dos_open_read("A.DAT"), 5);
    EXPECT_EQ(f.pc().dos().dos_open_read("A.DAT"), -4);
}

// `host_file` puts an ordinary file with the device's name into the directory, to show which of
// the two an open finds.
struct EmmDeviceCase {
    const char* machine;
    bool host_file;
    int opens;    // 1 opens, 0 fails
    bool device;  // device information bit 7
};

class EmmDevice : public ::testing::TestWithParam<EmmDeviceCase> {};

TEST_P(EmmDevice, DeviceOnlyWhenAManagerIsLoaded)
{
    const EmmDeviceCase& c = GetParam();
    SimFixture f(c.machine);
    if (c.host_file) std::ofstream(f.dir() / "EMMXXXX0") << "just a file";
    int h = f.pc().dos().dos_open_read("EMMXXXX0");
    ASSERT_EQ(h >= 0, c.opens == 1) << h;
    if (h < 0) return;
    uint16_t info = 0;
    ASSERT_TRUE(f.pc().dos().dos_device_info(h, info));
    // Bit 7 tells a character device from a file. A successful open alone proves no manager, since
    // an ordinary file of that name opens as well.
    EXPECT_EQ((info & 0x80) != 0, c.device);
    EXPECT_TRUE(f.pc().dos().dos_close(h));
}

// The second case opens the ordinary file and finds bit 7 clear; in the fourth, the manager's
// device takes precedence over the file of the same name.
INSTANTIATE_TEST_SUITE_P(Machines, EmmDevice,
                         ::testing::Values(EmmDeviceCase{"at286", false, 0, false},
                                           EmmDeviceCase{"at286", true, 1, false},
                                           EmmDeviceCase{"emm-vcpi", false, 1, true},
                                           EmmDeviceCase{"emm-novcpi", true, 1, true}));

// `vcpi` is the expected status of the VCPI presence check: 0 when it is supported, 84h, the EMS
// code for an undefined function, when it isn't.
struct EmsCase {
    const char* machine;
    uint16_t vector_segment;
    uint8_t vcpi;
};

class ExpandedMemory : public ::testing::TestWithParam<EmsCase> {};

TEST_P(ExpandedMemory, VectorAndVcpiAnswer)
{
    SimFixture f(GetParam().machine);
    SimulatedPC& m = f.pc();
    EXPECT_EQ(m.dos().dos_get_vector(0x67).segment, GetParam().vector_segment);
    // The page is held while VCPI is asked for and released afterwards; the handle count goes from
    // 1 back to 0, so the check itself leaves no handle behind.
    uint16_t h = m.ems().ems_allocate_page();
    EXPECT_EQ(m.ems().open_handles(), 1u);
    EXPECT_EQ(m.ems().ems_vcpi_check(), GetParam().vcpi);
    m.ems().ems_release(h);
    EXPECT_EQ(m.ems().open_handles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Managers, ExpandedMemory,
                         ::testing::Values(EmsCase{"emm-vcpi", ExpandedMemoryManager::entry_segment, 0x00},
                                           EmsCase{"emm-novcpi", ExpandedMemoryManager::entry_segment, 0x84}));

TEST(ExpandedMemory, NoManagerMeansANullVectorAndAHangOnTheCall)
{
    SimFixture f("at286");
    EXPECT_EQ(f.pc().dos().dos_get_vector(0x67).segment, 0);
    EXPECT_EQ(f.pc().dos().dos_get_vector(0x67).offset, 0);
    EXPECT_EQ(f.ends_with([&] { f.pc().ems().ems_allocate_page(); }), exit_status_hang);
}

TEST(DosVectors, SetVectorWritesTheTableInMemory)
{
    SimFixture f("at286");
    // Each vector takes four bytes, so vector 8 lies at 8 * 4 = 20h, with the offset word first
    // and the segment word at 22h.
    f.pc().dos().dos_set_vector(0x08, {0x0400, 0x1000});
    EXPECT_EQ(f.pc().memory().read_word(0x20), 0x0400);
    EXPECT_EQ(f.pc().memory().read_word(0x22), 0x1000);
    EXPECT_EQ(f.pc().dos().dos_get_vector(0x08).offset, 0x0400);
}

TEST(DosExit, EndsWithTheReturnCode)
{
    SimFixture f("at286");
    EXPECT_EQ(f.ends_with([&] { f.pc().dos().dos_exit(1); }), 1);
}

// A checkpoint record with this count, written as the analysis writes it: into
// the second file, then renamed into place.
void write_checkpoint(SimulatedPC& m, uint16_t count, bool in_two_parts = false)
{
    pmconf::AnalysisState record{};
    record.checkpoint_count = count;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    int h = m.dos().dos_create(pmconf::checkpoint_new_file_name);
    // Splitting the record after 20 bytes shows that a checkpoint is recognised whether or not it
    // arrives in a single write.
    if (in_two_parts) {
        m.dos().dos_write(h, bytes, 20);
        m.dos().dos_write(h, bytes + 20, sizeof record - 20);
    } else {
        m.dos().dos_write(h, bytes, sizeof record);
    }
    // The file is complete and closed before the rename puts it under the final name, replacing
    // the previous checkpoint if there is one.
    m.dos().dos_close(h);
    m.dos().dos_rename(pmconf::checkpoint_new_file_name, pmconf::checkpoint_file_name);
}

uint16_t count_in(const std::string& file)
{
    pmconf::AnalysisState record;
    // A missing or partly written file gives 0, which no checkpoint in these tests uses as its
    // count.
    if (file.size() != sizeof record) return 0;
    std::memcpy(&record, file.data(), sizeof record);
    return record.checkpoint_count;
}

TEST(FaultInjection, HangsRightAfterTheNamedCheckpointIsInPlace)
{
    for (bool two_parts : {false, true}) {
        // The last argument is the checkpoint count at which the machine is to hang. Checkpoints 1
        // and 2 are written outside `ends_with`, so they have to pass undisturbed.
        SimFixture f("at286", {}, "", 3);
        write_checkpoint(f.pc(), 1, two_parts);
        write_checkpoint(f.pc(), 2, two_parts);
        EXPECT_EQ(f.ends_with([&] { write_checkpoint(f.pc(), 3, two_parts); }), exit_status_hang);
        // Count 3 under the final name, with the new file gone, places the hang after the rename
        // and not before it.
        EXPECT_EQ(count_in(read_file(f.dir() / "__CFGCK.DAT")), 3);
        EXPECT_FALSE(std::filesystem::exists(f.dir() / "__CFGCK.NEW"));
        EXPECT_NE(f.pc().hang_reason().find("checkpoint 3"), std::string::npos);
    }
}

TEST(FaultInjection, OtherFilesCountsAndReadsDoNotHang)
{
    SimFixture f("at286", {}, "", 2);
    int status = f.ends_with([&] {
        pmconf::AnalysisState record{};
        record.checkpoint_count = 2;
        // The count matches the fault here, but neither name is the checkpoint's, so both the
        // write and the rename must pass.
        int h = f.pc().dos().dos_create("OTHER.DAT");
        f.pc().dos().dos_write(h, &record, sizeof record);
        f.pc().dos().dos_close(h);
        f.pc().dos().dos_rename("OTHER.DAT", "OTHER2.DAT");
        write_checkpoint(f.pc(), 1);
        write_checkpoint(f.pc(), 3);
        // The host writes this file directly, bypassing the simulated DOS, so that opening and
        // closing it are the calls under test.
        std::ofstream(f.dir() / "__CFGCK.DAT", std::ios::binary)
            << std::string(reinterpret_cast<char*>(&record), sizeof record);
        h = f.pc().dos().dos_open_read("__CFGCK.DAT");
        f.pc().dos().dos_close(h);  // a record with the count, only read
    });
    // -1 is what `ends_with` returns when the body runs to its end without a hang or an exit.
    EXPECT_EQ(status, -1) << f.pc().hang_reason();
}

TEST(FileObserver, SeesEachCallAndCanStopTheMachineThere)
{
    SimFixture f("at286");
    std::vector<std::string> seen;
    // The observer gets the outcome of a call. An empty string lets the machine go on; any other
    // text stops it and becomes the hang reason.
    f.file_observer = [&](const DosFileEvent& e) {
        seen.push_back(std::to_string(static_cast<int>(e.call)) + " " + e.name + " " + e.new_name + " " +
                       std::to_string(e.result) +
                       (e.data ? " " + std::string(reinterpret_cast<const char*>(e.data), e.count) : ""));
        return e.call == DosFileEvent::Call::rename ? std::string("stopped at the rename") : std::string();
    };
    SimulatedPC& m = f.pc();
    int h = m.dos().dos_create("A.DAT");
    m.dos().dos_write(h, "abc", 3);
    m.dos().dos_close(h);
    h = m.dos().dos_open_read("A.DAT");
    char buffer[4];
    m.dos().dos_read(h, buffer, 4);
    m.dos().dos_close(h);
    m.dos().dos_delete("MISSING.DAT");
    EXPECT_EQ(f.ends_with([&] { m.dos().dos_rename("A.DAT", "B.DAT"); }), exit_status_hang);
    EXPECT_EQ(m.hang_reason(), "stopped at the rename");
    EXPECT_TRUE(std::filesystem::exists(f.dir() / "B.DAT")) << "the call was done before the observer saw it";
    // Each entry reads call number, name, new name, result and data. Without a new name two spaces
    // meet, as in "3 A.DAT  3 abc". The read entry carries no data, and its result is 3 although 4
    // bytes were asked for. Handle 5 comes back after the close.
    const std::vector<std::string> expected = {
        "1 A.DAT  5", "3 A.DAT  3 abc", "4 A.DAT  0",        "0 A.DAT  5",
        "2 A.DAT  3", "4 A.DAT  0",     "5 MISSING.DAT  -2", "6 A.DAT B.DAT 0",
    };
    EXPECT_EQ(seen, expected);
}

// What the simulated DOS makes of the things a user may leave under a name: only
// a regular host file is a DOS file, and one without write permission bits is
// read-only, even for root. Nothing blocks.
TEST(DosFiles, SpecialAndReadOnlyFilesAreRefusedAsDosRefusesThem)
{
    enum Kind { file, read_only, folder, fifo };
    // In the `open` and `create` columns 5 stands for any valid handle, while negative values are
    // compared exactly.
    const struct {
        const char* name;
        Kind kind;
        int open, create, remove, rename_onto;
    } cases[] = {
        {"writable file", file, 5, 5, 0, 0},
        {"read-only file", read_only, 5, -5, -5, -5},
        {"folder", folder, -5, -5, -5, -5},
        {"FIFO", fifo, -5, -5, -5, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFixture f("at286");
        std::filesystem::path p = f.dir() / "THING.DAT";
        switch (c.kind) {
        case file:
        case read_only:
            std::ofstream(p) << "kept";
            // This replaces all permission bits by the owner's read bit. Root could still write to
            // such a file on the host, so the refusal has to come from the bits themselves.
            if (c.kind == read_only) std::filesystem::permissions(p, std::filesystem::perms::owner_read);
            break;
        case folder: std::filesystem::create_directory(p); break;
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // plain host open would hang the test.
        case fifo: ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); break;
        }
        SimulatedPC& m = f.pc();
        // The order matters: create empties a writable file and delete removes it, so open comes
        // first and delete last.
        int h = m.dos().dos_open_read("THING.DAT");
        EXPECT_EQ(h >= 0 ? 5 : h, c.open);
        if (h >= 0) m.dos().dos_close(h);
        h = m.dos().dos_create("THING.DAT");
        EXPECT_EQ(h >= 0 ? 5 : h, c.create);
        if (h >= 0) m.dos().dos_close(h);
        std::ofstream(f.dir() / "OTHER.DAT") << "other";
        EXPECT_EQ(m.dos().dos_rename("OTHER.DAT", "THING.DAT"), c.rename_onto);
        // For the writable file the rename succeeds and OTHER.DAT is gone, so there is nothing to
        // compare.
        if (c.kind != file) {
            EXPECT_EQ(read_file(f.dir() / "OTHER.DAT"), "other") << "a refused rename moves nothing";
        }
        if (c.kind == read_only) {
            EXPECT_EQ(read_file(p), "kept");
        }
        EXPECT_EQ(m.dos().dos_delete("THING.DAT"), c.remove);
        EXPECT_EQ(std::filesystem::exists(p), c.remove != 0);
    }
}

TEST(DosFiles, RenameReplacesAWritableFileAndDeleteNeedsAFile)
{
    SimFixture f("at286");
    SimulatedPC& m = f.pc();
    std::ofstream(f.dir() / "NEW.DAT") << "new";
    std::ofstream(f.dir() / "OLD.DAT") << "old";
    EXPECT_EQ(m.dos().dos_rename("NEW.DAT", "OLD.DAT"), 0);
    EXPECT_EQ(read_file(f.dir() / "OLD.DAT"), "new");
    EXPECT_FALSE(std::filesystem::exists(f.dir() / "NEW.DAT"));
    EXPECT_EQ(m.dos().dos_rename("NEW.DAT", "OLD.DAT"), -2) << "nothing to rename";
    // OLD.DAT exists at this point, so the refusal is due to the target name.
    EXPECT_EQ(m.dos().dos_rename("OLD.DAT", "../OUT.DAT"), -3);
    EXPECT_EQ(m.dos().dos_delete("MISSING.DAT"), -2);
    EXPECT_EQ(m.dos().dos_delete("C:\\OLD.DAT"), -3);
}

TEST(ConsoleOutput, DosPrintsGoToTheConsoleInOrder)
{
    SimFixture f("at286");
    f.pc().dos().dos_print("A20 enabled");
    f.pc().dos().dos_print_char('.');
    // Handle 1 is standard output and needs no open; its bytes join the same console text as the
    // print calls.
    f.pc().dos().dos_write(1, "\r\n", 2);
    EXPECT_EQ(f.console(), "A20 enabled.\r\n");
}

}  // namespace
}  // namespace simpc::testing

// DOS and expanded memory on the simulated PC: keys from a pipe, line input,
// files in the current directory, the EMMXXXX0 device, INT 67h, and the
// checkpoint fault injection.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sim_fixture.h"

namespace simpc::testing {
namespace {

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DosKeys, PipedKeysAreReadOneByOneWithEcho)
{
    SimFixture f("at286", {}, "ab");
    EXPECT_EQ(f.pc().dos_flush_and_read_key(), 'a');
    EXPECT_EQ(f.pc().dos_flush_and_read_key(), 'b') << "no flush swallows keys that come from a pipe";
    EXPECT_EQ(f.console(), "ab");
}

struct BreakCase {
    const char* name;
    const char* keys;
};

class DosBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(DosBreak, EndOfInputOrCtrlCEndsTheProgramWithStatus130)
{
    SimFixture f("at286", {}, GetParam().keys);
    std::ofstream(f.dir() / "__CFGCK.DAT") << "kept";
    int status = f.ends_with([&] {
        for (int i = 0; i < 4; ++i) f.pc().dos_flush_and_read_key();
    });
    EXPECT_EQ(status, exit_status_break);
    EXPECT_TRUE(f.console().ends_with("^C\r\n"));
    EXPECT_EQ(read_file(f.dir() / "__CFGCK.DAT"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Keys, DosBreak,
                         ::testing::Values(BreakCase{"end_of_input", "x"}, BreakCase{"ctrl_c", "x\x03yz"},
                                           BreakCase{"no_keys_at_all", ""}),
                         [](const ::testing::TestParamInfo<BreakCase>& i) { return std::string(i.param.name); });

TEST(DosLineInput, KeepsWhatFitsAndTheCarriageReturn)
{
    SimFixture f("at286", {}, "abcdefg\nk");
    uint8_t buffer[2 + 5] = {5};
    f.pc().dos_read_line(buffer);
    EXPECT_EQ(buffer[1], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), 5), "abcd\r");
    EXPECT_EQ(f.pc().dos_flush_and_read_key(), 'k') << "the rest of the long line was dropped";
    EXPECT_EQ(f.console(), "abcd\rk");
}

// A key file written on DOS ends its lines in CR LF: the LF belongs to the line
// end, not to the next key; a lone LF after a key is a key of its own.
TEST(DosLineInput, CarriageReturnAndLineFeedAreOneLineEnd)
{
    SimFixture f("at286", {}, "ab\r\ncd\r\n\n");
    uint8_t buffer[2 + 81] = {81};
    f.pc().dos_read_line(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), buffer[1] + 1u), "ab\r");
    EXPECT_EQ(f.pc().dos_flush_and_read_key(), 'c');
    f.pc().dos_read_line(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), buffer[1] + 1u), "d\r");
    EXPECT_EQ(f.pc().dos_flush_and_read_key(), '\n') << "only the LF right behind the CR is dropped";
}

TEST(DosLineInput, EmptyLineAndEndOfInput)
{
    SimFixture f("at286", {}, "\n");
    uint8_t buffer[2 + 81] = {81};
    f.pc().dos_read_line(buffer);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], '\r');
    EXPECT_EQ(f.ends_with([&] { f.pc().dos_read_line(buffer); }), exit_status_break);
}

TEST(DosFiles, CreateWriteReadInTheCurrentDirectory)
{
    SimFixture f("at286");
    SimulatedPC& m = f.pc();
    int h = m.dos_create("__CFGCK.DAT");
    ASSERT_GE(h, 5);
    uint8_t record[201];
    for (int i = 0; i < 201; ++i) record[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(m.dos_write(h, record, 201), 201);
    EXPECT_TRUE(m.dos_close(h));
    EXPECT_FALSE(m.dos_close(h));
    EXPECT_EQ(read_file(f.dir() / "__CFGCK.DAT"), std::string(reinterpret_cast<char*>(record), 201));

    std::ofstream(f.dir() / "SHORT.DAT", std::ios::binary) << std::string(200, 'x');
    h = m.dos_open_read("SHORT.DAT");
    uint8_t back[201];
    EXPECT_EQ(m.dos_read(h, back, 201), 200);
    EXPECT_EQ(m.dos_read(h, back, 201), 0);
    m.dos_close(h);
}

TEST(DosFiles, NamesOutsideTheDirectoryAreRefused)
{
    SimFixture f("at286");
    for (const char* name : {"../ESCAPE.DAT", "/tmp/X", "C:\\X.DAT", "", "..", "A*.DAT"})
        EXPECT_EQ(f.pc().dos_create(name), -3) << name;
    EXPECT_EQ(f.pc().dos_open_read("MISSING.DAT"), -2);
    EXPECT_EQ(f.pc().dos_read(12, nullptr, 0), -6);
    uint16_t info = 0;
    EXPECT_FALSE(f.pc().dos_device_info(12, info));
}

TEST(DosFiles, HandlesRunOutAfterFifteenOpenFiles)
{
    SimFixture f("at286");
    std::ofstream(f.dir() / "A.DAT") << "a";
    for (int i = 0; i < 15; ++i) EXPECT_GE(f.pc().dos_open_read("A.DAT"), 5);
    EXPECT_EQ(f.pc().dos_open_read("A.DAT"), -4);
}

struct EmmDeviceCase {
    const char* machine;
    bool host_file;
    int opens;      // 1 opens, 0 fails
    bool device;    // device information bit 7
};

class EmmDevice : public ::testing::TestWithParam<EmmDeviceCase> {};

TEST_P(EmmDevice, DeviceOnlyWhenAManagerIsLoaded)
{
    const EmmDeviceCase& c = GetParam();
    SimFixture f(c.machine);
    if (c.host_file) std::ofstream(f.dir() / "EMMXXXX0") << "just a file";
    int h = f.pc().dos_open_read("EMMXXXX0");
    ASSERT_EQ(h >= 0, c.opens == 1) << h;
    if (h < 0) return;
    uint16_t info = 0;
    ASSERT_TRUE(f.pc().dos_device_info(h, info));
    EXPECT_EQ((info & 0x80) != 0, c.device);
    EXPECT_TRUE(f.pc().dos_close(h));
}

INSTANTIATE_TEST_SUITE_P(Machines, EmmDevice,
                         ::testing::Values(EmmDeviceCase{"at286", false, 0, false},
                                           EmmDeviceCase{"at286", true, 1, false},
                                           EmmDeviceCase{"emm-vcpi", false, 1, true},
                                           EmmDeviceCase{"emm-novcpi", true, 1, true}));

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
    EXPECT_EQ(m.dos_get_vector(0x67).segment, GetParam().vector_segment);
    uint16_t h = m.ems_allocate_page();
    EXPECT_EQ(m.ems().open_handles(), 1u);
    EXPECT_EQ(m.ems_vcpi_check(), GetParam().vcpi);
    m.ems_release(h);
    EXPECT_EQ(m.ems().open_handles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Managers, ExpandedMemory,
                         ::testing::Values(EmsCase{"emm-vcpi", ExpandedMemoryManager::entry_segment, 0x00},
                                           EmsCase{"emm-novcpi", ExpandedMemoryManager::entry_segment, 0x84}));

TEST(ExpandedMemory, NoManagerMeansANullVectorAndAHangOnTheCall)
{
    SimFixture f("at286");
    EXPECT_EQ(f.pc().dos_get_vector(0x67).segment, 0);
    EXPECT_EQ(f.pc().dos_get_vector(0x67).offset, 0);
    EXPECT_EQ(f.ends_with([&] { f.pc().ems_allocate_page(); }), exit_status_hang);
}

TEST(DosVectors, SetVectorWritesTheTableInMemory)
{
    SimFixture f("at286");
    f.pc().dos_set_vector(0x08, {0x0400, 0x1000});
    EXPECT_EQ(f.pc().memory().read_word(0x20), 0x0400);
    EXPECT_EQ(f.pc().memory().read_word(0x22), 0x1000);
    EXPECT_EQ(f.pc().dos_get_vector(0x08).offset, 0x0400);
}

TEST(DosExit, EndsWithTheReturnCode)
{
    SimFixture f("at286");
    EXPECT_EQ(f.ends_with([&] { f.pc().dos_exit(1); }), 1);
}

// Writes a checkpoint record with this count, as the analysis does.
void write_checkpoint(SimulatedPC& m, uint16_t count, bool in_two_parts = false)
{
    uint8_t record[201] = {};
    record[32] = static_cast<uint8_t>(count);
    record[33] = static_cast<uint8_t>(count >> 8);
    int h = m.dos_create("__CFGCK.DAT");
    if (in_two_parts) {
        m.dos_write(h, record, 20);
        m.dos_write(h, record + 20, 181);
    } else {
        m.dos_write(h, record, 201);
    }
    m.dos_close(h);
}

TEST(FaultInjection, HangsRightAfterTheNamedCheckpointIsOnDisk)
{
    for (bool two_parts : {false, true}) {
        SimFixture f("at286", {}, "", 3);
        write_checkpoint(f.pc(), 1, two_parts);
        write_checkpoint(f.pc(), 2, two_parts);
        EXPECT_EQ(f.ends_with([&] { write_checkpoint(f.pc(), 3, two_parts); }), exit_status_hang);
        std::string kept = read_file(f.dir() / "__CFGCK.DAT");
        ASSERT_EQ(kept.size(), 201u);
        EXPECT_EQ(kept[32], 3);
        EXPECT_NE(f.pc().hang_reason().find("checkpoint 3"), std::string::npos);
    }
}

TEST(FaultInjection, OtherFilesAndCountsDoNotHang)
{
    SimFixture f("at286", {}, "", 2);
    int status = f.ends_with([&] {
        uint8_t record[201] = {};
        record[32] = 2;
        int h = f.pc().dos_create("OTHER.DAT");
        f.pc().dos_write(h, record, 201);
        f.pc().dos_close(h);
        write_checkpoint(f.pc(), 1);
        write_checkpoint(f.pc(), 3);
    });
    EXPECT_EQ(status, -1) << f.pc().hang_reason();
}

TEST(ConsoleOutput, DosPrintsGoToTheConsoleInOrder)
{
    SimFixture f("at286");
    f.pc().dos_print("A20 enabled");
    f.pc().dos_print_char('.');
    f.pc().dos_write(1, "\r\n", 2);
    EXPECT_EQ(f.console(), "A20 enabled.\r\n");
}

}  // namespace
}  // namespace simpc::testing
